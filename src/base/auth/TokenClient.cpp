/*
 * Posts form-encoded requests to a provider's token endpoint through the auth engine and turns
 * each reply into a TokenGrant or an Error. exchangeCode() and refresh() only choose the fields
 * and the Purpose. post() adds the client registration, sends the request with a time-out and a
 * size bound, and sorts the reply: too long, no HTTP status, a status other than 200 (with
 * invalid_grant told apart by purpose), or a grant missing a token or not of type bearer. Every
 * path calls done exactly once.
 */
#include "base/auth/TokenClient.h"

#include "base/auth/AuthEngine.h"
#include "base/pop3/SessionError.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>
#include <memory>

using namespace Qt::StringLiterals;

namespace posterak {

namespace {

// The reply's size limit in bytes, given to postForm(); a longer reply comes back with tooLong
// set.
constexpr qint64 MAX_REPLY = 256 * 1024;

// application/x-www-form-urlencoded: every byte outside the unreserved set escaped, '+' and '/' included,
// so that a server decoding '+' as a space reads what was meant.
QByteArray formBody(const QList<std::pair<QString, QString>>& fields)
{
    QByteArray body;
    for (const auto& [name, value] : fields) {
        // '&' goes only between pairs: {a,1},{b,x y} gives "a=1&b=x%20y".
        if (!body.isEmpty()) {
            body += '&';
        }
        body += QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value);
    }
    return body;
}

// What an unanswered or failed request is to the user: a sign-in that did not end, or a check whose token
// could not be renewed.
Error endpointError(TokenClient::Purpose purpose, Fault fault, const QString& why)
{
    const bool signingIn = purpose == TokenClient::Purpose::SignIn;
    ErrorCode code = ErrorCode::SignInFailed;
    // For a sign-in every failure is SignInFailed. For a refresh, only an unreachable endpoint
    // becomes Connect, so a check reports a network problem rather than a sign-in problem.
    if (!signingIn) {
        code = fault == Fault::TokenEndpoint ? ErrorCode::Connect : ErrorCode::SignInFailed;
    }
    return pop3::sessionError(code, fault, {}, why);
}

} // namespace

TokenClient::TokenClient(QObject* parent) : QObject(parent)
{
}

void TokenClient::exchangeCode(const OAuthProvider& provider, const QString& code, const QString& verifier,
                               const QString& redirectUri, Done done)
{
    post(provider,
         {{u"grant_type"_s, u"authorization_code"_s},
          {u"code"_s, code},
          {u"redirect_uri"_s, redirectUri},
          {u"code_verifier"_s, verifier}},
         Purpose::SignIn, {}, std::move(done));
}

void TokenClient::refresh(const OAuthProvider& provider, const QString& refreshToken, Done done)
{
    QList<std::pair<QString, QString>> fields{{u"grant_type"_s, u"refresh_token"_s},
                                              {u"refresh_token"_s, refreshToken}};
    if (provider.scopeOnRefresh) {
        fields.append({u"scope"_s, provider.scope});
    }
    post(provider, std::move(fields), Purpose::Refresh, refreshToken, std::move(done));
}

void TokenClient::post(const OAuthProvider& provider, QList<std::pair<QString, QString>> fields, Purpose purpose,
                       const QString& oldRefresh, Done done)
{
    fields.append({u"client_id"_s, provider.clientId});
    // client_secret is sent only when one is configured; otherwise the client id alone identifies
    // the application.
    if (!provider.clientSecret.isEmpty()) {
        fields.append({u"client_secret"_s, provider.clientSecret});
    }
    const Result<AuthEngine*> engine = authEngine();
    if (!engine.ok()) {
        const Error error = endpointError(purpose, Fault::None, engine.error().text);
        // Queued, so done never runs before post() returns, just as on the engine's path.
        QMetaObject::invokeMethod(
            this, [error, done = std::move(done)] { done(error); }, Qt::QueuedConnection);
        return;
    }
    engine.value()->postForm(
        this, provider.tokenUrl, formBody(fields), TIMEOUT_MS, MAX_REPLY,
        [purpose, oldRefresh, done = std::move(done)](const AuthEngine::FormReply& reply) {
            // An oversized reply is refused before its body is parsed.
            if (reply.tooLong) {
                done(endpointError(purpose, Fault::TokenEndpointError,
                                   QCoreApplication::translate("TokenClient", "odpověď je příliš dlouhá")));
                return;
            }
            const int status = reply.status;
            const QJsonObject json = QJsonDocument::fromJson(reply.body).object();
            // Status 0 means no HTTP answer came back; reply.error carries the reason.
            if (status == 0) {
                done(endpointError(purpose, Fault::TokenEndpoint, reply.error));
                return;
            }
            if (status != 200) {
                const QString error = json.value(u"error"_s).toString();
                // RFC 6749 section 5.2: invalid_grant. For a refresh token the grant is gone (expired, revoked, the
                // password changed); for a code it is only this sign-in that failed (a code used or expired).
                if (error == "invalid_grant"_L1) {
                    done(purpose == Purpose::Refresh
                             ? pop3::sessionError(ErrorCode::SignIn, Fault::GrantRevoked)
                             : pop3::sessionError(ErrorCode::SignInFailed, Fault::CodeRefused, {}, error));
                    return;
                }
                done(endpointError(
                    purpose, Fault::TokenEndpointError,
                    u"HTTP %1%2"_s.arg(status).arg(error.isEmpty() ? QString() : u" "_s + error.left(40))));
                return;
            }
            TokenGrant grant;
            grant.accessToken = json.value(u"access_token"_s).toString();
            // A reply without a refresh_token keeps the old one, since the server need not rotate
            // it. A code exchange has no old one, so a missing token fails the check below.
            grant.refreshToken = json.value(u"refresh_token"_s).toString(oldRefresh);
            // A missing or non-numeric expires_in is taken as 3600 seconds.
            const int lifetime = json.value(u"expires_in"_s).toInt(3600);
            grant.expiresAt = QDateTime::currentDateTimeUtc().addSecs(lifetime);
            // compare() is non-zero unless token_type equals "bearer" in any case, so a missing
            // token_type fails as well.
            if (grant.accessToken.isEmpty() || grant.refreshToken.isEmpty() ||
                json.value(u"token_type"_s).toString().compare("bearer"_L1, Qt::CaseInsensitive)) {
                done(endpointError(purpose, Fault::TokenEndpointError,
                                   QCoreApplication::translate("TokenClient", "neplatná odpověď")));
                return;
            }
            done(grant);
        });
}

} // namespace posterak
