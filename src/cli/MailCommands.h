#pragma once

#include <QString>
#include <QStringList>

namespace posterak {

// `posterak-cli count|list|delete|header`: the mail of the active accounts of ucty.dat (or of the one
// named by --account). Every account's session runs at the same time on the application's event loop;
// output follows the account file's order. Passwords are never printed.
class MailCommands
{
public:
    static bool handles(const QString& command);
    // arguments starts with the command's own name. Returns the exit code: 0 when every account and
    // message succeeded, 1 when one failed (told on standard output), 2 for bad input or an unreadable
    // account file (one line on standard error).
    static int run(const QStringList& arguments);
    // The lines `posterak-cli --help` shows for these commands.
    static QString help();
};

} // namespace posterak
