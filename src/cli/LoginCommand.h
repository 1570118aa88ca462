#pragma once

#include <QString>
#include <QStringList>

namespace posterak {

// `posterak-cli login --account NAME [--method METHOD] [--no-browser]`: signs an account in with Google or
// Microsoft (OAuth2 in the browser; the address is printed for a terminal without one), puts its password in
// the keyring, or takes it back to the password of ucty.dat. Secrets are never printed or taken as arguments.
class LoginCommand
{
public:
    static bool handles(const QString& command);
    // Exit code: 0 signed in or stored, 1 the sign-in or the keyring failed, 2 bad input.
    static int run(const QStringList& arguments);
    static QString help();
};

} // namespace posterak
