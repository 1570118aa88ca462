#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

namespace posterak {

// The desktop's secret store (the Secret Service on Linux, through QtKeychain; the Credential Manager on Windows,
// generic credentials named "cz.posterak.Posterak/" and the key): the passwords users put there
// and the OAuth2 refresh tokens, each under the service DESKTOP_ID and a key naming the account by server and
// user. Every call is asynchronous and answers exactly once. A locked keyring is the store's own business:
// a read waits while the desktop asks the user to unlock it, and answers Locked when it stays locked (the
// Secret Service then gives no item, so its default collection is asked). A desktop session without a session
// bus has no keyring: the store answers NoKeyring at once rather than start a bus of its own.
// The store sets no time limit of its own; AccountCredentials bounds every call it makes.
// Nothing is ever written anywhere else, and no secret is logged. The store itself is the engine's
// (AuthEngine::createDesktopKeyring()), made by the first call: an account that keeps its password in ucty.dat loads
// no keyring library. A store that cannot be loaded answers Failed, saying why.
class Keyring : public QObject
{
    Q_OBJECT
public:
    enum class Secret {
        Password,
        RefreshToken,
        AccessToken, // with the time it stops working, so that a short-lived process need not refresh it
    };
    struct Answer
    {
        enum class Status {
            Ok,
            NotFound,
            Locked,    // the user did not unlock the keyring, or access was denied
            NoKeyring, // no secret store on this desktop
            TimedOut,  // no answer in the time its caller allowed
            Failed,
        };
        Status status = Status::Failed;
        QString secret; // of a read
        QString detail; // the store's own words, for the user, never holding the secret
    };
    using Done = std::function<void(const Answer&)>;

    explicit Keyring(QObject* parent = nullptr);
    ~Keyring() override = default;

    static QString key(Secret secret, const QString& server, const QString& user);

    virtual void read(const QString& key, Done done);
    virtual void write(const QString& key, const QString& secret, Done done);
    virtual void remove(const QString& key, Done done);

private:
    // The engine's store; null, and `done` answered later with why, when the engine cannot be loaded.
    Keyring* desktop(const Done& done);

    QPointer<Keyring> m_desktop;
};

} // namespace posterak
