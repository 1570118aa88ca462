#pragma once

#include <QObject>
#include <QString>
#include <functional>

namespace posterak {

// The desktop's secret store (the Secret Service on Linux, through QtKeychain; the Credential Manager on Windows,
// generic credentials named "cz.posterak.Posterak/" and the key): the passwords users put there
// and the OAuth2 refresh tokens, each under the service DESKTOP_ID and a key naming the account by server and
// user. Every call is asynchronous and answers exactly once. A locked keyring is the store's own business:
// a read waits while the desktop asks the user to unlock it, and answers Locked when it stays locked (the
// Secret Service then gives no item, so its default collection is asked).
// Nothing is ever written anywhere else, and no secret is logged.
class Keyring : public QObject
{
    Q_OBJECT
public:
    enum class Secret {
        Password,
        RefreshToken,
    };
    struct Answer
    {
        enum class Status {
            Ok,
            NotFound,
            Locked,    // the user did not unlock the keyring, or access was denied
            NoKeyring, // no secret store on this desktop
            Failed,
        };
        Status status = Status::Failed;
        QString secret; // of a read
        QString detail; // the store's own words, for the user, never holding the secret
    };
    using Done = std::function<void(const Answer&)>;

    explicit Keyring(QObject* parent = nullptr);

    static QString key(Secret secret, const QString& server, const QString& user);

    void read(const QString& key, Done done);
    void write(const QString& key, const QString& secret, Done done);
    void remove(const QString& key, Done done);
};

} // namespace posterak
