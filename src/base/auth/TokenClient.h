#pragma once

#include "base/auth/OAuthProvider.h"
#include "base/pop3/Pop3Types.h"

#include <QDateTime>
#include <QObject>
#include <functional>

namespace posterak {

// What a token endpoint gave: the access token for the POP3 login, the refresh token that gets the next one
// (a server may rotate it; RFC 6749 section 6), and when the access token stops working.
struct TokenGrant
{
    QString accessToken;
    QString refreshToken;
    QDateTime expiresAt;
};

// The token endpoint of an authorization server (RFC 6749 section 4.1.3 and 6): a code and its PKCE verifier
// (RFC 7636) for tokens, a refresh token for a new access token. Asynchronous; each call answers exactly once,
// bounded by a time-out, its answer bounded in size while it arrives. invalid_grant to a refresh is told apart
// as Fault::GrantRevoked: only signing in again helps; to a code it is a sign-in that failed (CodeRefused).
// Secrets travel in the request body, never in a URL, and are never logged. The requests go through the engine
// (AuthEngine::postForm()).
class TokenClient : public QObject
{
    Q_OBJECT
public:
    using Done = std::function<void(const Result<TokenGrant>&)>;
    static constexpr int TIMEOUT_MS = 30000;
    enum class Purpose {
        SignIn,  // a code from the browser
        Refresh, // a refresh token from the keyring
    };

    explicit TokenClient(QObject* parent = nullptr);

    void exchangeCode(const OAuthProvider& provider, const QString& code, const QString& verifier,
                      const QString& redirectUri, Done done);
    void refresh(const OAuthProvider& provider, const QString& refreshToken, Done done);

private:
    void post(const OAuthProvider& provider, QList<std::pair<QString, QString>> fields, Purpose purpose,
              const QString& oldRefresh, Done done);
};

} // namespace posterak
