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
// ucty.dat or the keyring, its OAuth2 access token from memory or the keyring while it has more than
// REFRESH_MARGIN_S left, else refreshed with the refresh token from the keyring (a rotated refresh token is
// stored back; one the keyring refuses is kept in memory, tried again at the next request, and said in the
// credentials' notice). A keyring that is unlocking keeps the request waiting, so no login is tried without
// the secret, but never longer than keyringTimeout(); a desktop without a keyring falls back to the password
// of ucty.dat. Concurrent requests for one account share one refresh. A token goes only to its provider's own
// POP3 servers.
// Every keyring call of the program goes through here, bounded by the same time-out. Signing in (OAuthSignIn)
// and which method an account has (LoginChange) are the callers'.
class AccountCredentials : public QObject, public CredentialsProvider
{
    Q_OBJECT
public:
    static constexpr int REFRESH_MARGIN_S = 300;
    // Long enough to type the keyring's password when the desktop asks for it.
    static constexpr int KEYRING_TIMEOUT_MS = 2 * 60 * 1000;

    // The settings (posterak.ini) and the keyring must outlive the provider.
    AccountCredentials(QSettings& settings, Keyring& keyring, QObject* parent = nullptr);

    void credentials(const Account& account, Done done) override;

    using Providers = std::function<Result<OAuthProvider>(LoginMethod)>;
    // Where each method's tokens come from; OAuthProvider::forMethod with the settings unless set.
    void setProviders(Providers providers);
    void setKeyringTimeout(int ms);
    int keyringTimeout() const;

    using Stored = std::function<void(const Keyring::Answer&)>;
    // After a sign-in: the refresh token and the access token go to the keyring, the access token to memory.
    void storeSignIn(const QString& server, const QString& user, const TokenGrant& grant, Stored done);
    // The password of an account whose method is KeyringPassword.
    void storePassword(const QString& server, const QString& user, const QString& password, Stored done);
    // The keyring's password of an account (Answer::secret).
    void readPassword(const QString& server, const QString& user, Stored done);
    // Removes these secrets of an account from the keyring, one after another; the first failure is the answer.
    void removeSecrets(const QString& server, const QString& user, QList<Keyring::Secret> secrets, Stored done);

    // The words for a keyring's answer that is not Ok, for the user.
    static QString keyringText(const Keyring::Answer& answer);

private:
    struct Cached
    {
        QString accessToken;
        QDateTime expiresAt;
        QString unstoredRefreshToken; // rotated, and not yet in the keyring
    };
    void call(const std::function<void(Keyring::Done)>& start, Keyring::Done done);
    void passwordFromKeyring(const Account& account, Done done);
    void token(const Account& account, LoginMethod method, Done done);
    void refresh(const Account& account, const OAuthProvider& provider, const QString& refreshToken);
    void tokenRefreshed(const Account& account, const QString& oldRefresh, const Result<TokenGrant>& grant);
    void answerWaiting(const QString& key, const Result<pop3::Credentials>& result);
    static QString accountKey(const QString& server, const QString& user);

    QSettings& m_settings;
    Keyring& m_keyring;
    Providers m_providers;
    TokenClient m_tokens;
    int m_keyringTimeout = KEYRING_TIMEOUT_MS;
    QHash<QString, Cached> m_cache;
    QHash<QString, QList<Done>> m_waiting; // requests of an account whose token is being fetched
};

} // namespace posterak
