#pragma once

#include "base/accounts/Account.h"
#include "base/auth/Keyring.h"
#include "base/auth/LoginMethod.h"
#include "base/auth/TokenClient.h"
#include "base/pop3/Pop3Types.h"

#include <QHash>
#include <QObject>
#include <functional>

class QSettings;

namespace posterak {

// What a check or a job asks before it opens a session: the account's credentials, asynchronously. The round
// and the jobs know nothing of keyrings and tokens; they wait for the answer and show its error like a
// session's.
class CredentialsProvider
{
public:
    using Done = std::function<void(const Result<pop3::Credentials>&)>;

    virtual ~CredentialsProvider() = default;
    // Answers exactly once, possibly before it returns.
    virtual void credentials(const Account& account, Done done) = 0;

    // The account's own password from ucty.dat.
    static pop3::Credentials ofAccount(const Account& account);
    // What a check or job asks: the provider's answer, or with no provider (null) the account's own password,
    // at once.
    static void ask(CredentialsProvider* provider, const Account& account, Done done);
};

// The program's provider: the login method of each account from posterak.ini (LoginMethods), its password from
// ucty.dat or the keyring, its OAuth2 access token from memory while it has more than REFRESH_MARGIN_S left,
// else refreshed with the refresh token from the keyring (a rotated refresh token is stored back). A keyring
// that is unlocking keeps the request waiting, so no login is tried without the secret; a desktop without
// a keyring falls back to the password of ucty.dat. Concurrent requests for one account share one refresh.
// Signing in (OAuthSignIn) is the caller's; storeSignIn() keeps its outcome.
class AccountCredentials : public QObject, public CredentialsProvider
{
    Q_OBJECT
public:
    static constexpr int REFRESH_MARGIN_S = 300;

    // The settings (posterak.ini) and the keyring must outlive the provider.
    AccountCredentials(QSettings& settings, Keyring& keyring, QObject* parent = nullptr);

    void credentials(const Account& account, Done done) override;

    using Providers = std::function<Result<OAuthProvider>(LoginMethod)>;
    // Where each method's tokens come from; OAuthProvider::forMethod with the settings unless set.
    void setProviders(Providers providers);

    using Stored = std::function<void(const Keyring::Answer&)>;
    // After a sign-in: the refresh token goes to the keyring, the method to posterak.ini, the access token to
    // memory. The settings are synced by the caller.
    void storeSignIn(const QString& server, const QString& user, LoginMethod method, const TokenGrant& grant,
                     Stored done);
    // The password of an account whose method is KeyringPassword.
    void storePassword(const QString& server, const QString& user, const QString& password, Stored done);
    // Forgets an account's secrets in the keyring and memory (the account left the keyring or was removed).
    void forget(const QString& server, const QString& user, Stored done);

private:
    struct Cached
    {
        QString accessToken;
        QDateTime expiresAt;
    };
    void passwordFromKeyring(const Account& account, Done done);
    void token(const Account& account, LoginMethod method, Done done);
    void answerWaiting(const QString& key, const Result<pop3::Credentials>& result);
    static QString accountKey(const QString& server, const QString& user);

    QSettings& m_settings;
    Keyring& m_keyring;
    Providers m_providers;
    TokenClient m_tokens;
    QHash<QString, Cached> m_cache;
    QHash<QString, QList<Done>> m_waiting; // requests of an account whose token is being fetched
};

} // namespace posterak
