#pragma once

#include <QString>
#include <QStringList>

namespace posterak {

// `posterak-cli trust`: the certificates the user trusts for one server each (CertificatePins in the data
// folder). `--account NAME` looks at the certificate the account's server presents (CertificateProbe),
// prints it and pins it after asking on a terminal, or at once with --yes; `--list` prints the pins;
// `--remove HOST:PORT` removes one.
class TrustCommands
{
public:
    static bool handles(const QString& command);
    // arguments starts with "trust". Returns the exit code: 0 when the certificate is pinned (or already was,
    // or the list or removal succeeded), 1 when the server could not be reached or the certificate was not
    // pinned (told on standard output), 2 for bad input or a file that cannot be read or written (one line
    // on standard error).
    static int run(const QStringList& arguments);
    // The lines `posterak-cli --help` shows for this command.
    static QString help();
};

} // namespace posterak
