#include "base/auth/Keyring.h"

using namespace Qt::StringLiterals;

namespace posterak {

Keyring::Keyring(QObject* parent) : QObject(parent)
{
}

QString Keyring::key(Secret secret, const QString& server, const QString& user)
{
    QString kind;
    switch (secret) {
    case Secret::Password:
        kind = u"heslo"_s;
        break;
    case Secret::RefreshToken:
        kind = u"obnovovaci-token"_s;
        break;
    case Secret::AccessToken:
        kind = u"pristupovy-token"_s;
        break;
    }
    return u"%1 %2@%3"_s.arg(kind, user, server);
}

} // namespace posterak
