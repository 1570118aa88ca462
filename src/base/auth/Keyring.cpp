#include "base/auth/Keyring.h"

using namespace Qt::StringLiterals;

namespace posterak {

Keyring::Keyring(QObject* parent) : QObject(parent)
{
}

QString Keyring::key(Secret secret, const QString& server, const QString& user)
{
    const QString kind = secret == Secret::Password ? u"heslo"_s : u"obnovovaci-token"_s;
    return u"%1 %2@%3"_s.arg(kind, user, server);
}

} // namespace posterak
