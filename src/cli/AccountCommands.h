#pragma once

#include <QString>
#include <QStringList>

namespace posterak {

// `posterak-cli accounts ...`: lists, adds and removes the accounts of the data folder's ucty.dat.
// Passwords are never printed and never taken from the command line.
class AccountCommands
{
public:
    static bool handles(const QString& command);
    // arguments starts with the command's own name, "accounts". Returns the exit code: 0 on success,
    // 2 with one line on standard error for bad input or a file that cannot be read or written.
    static int run(const QStringList& arguments);
    // The lines `posterak-cli --help` shows for this command.
    static QString help();
};

} // namespace posterak
