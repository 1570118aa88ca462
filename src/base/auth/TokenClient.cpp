#include "base/auth/TokenClient.h"

#include "base/pop3/SessionError.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrlQuery>

using namespace Qt::StringLiterals;

namespace posterak {

namespace {

constexpr qint64 MAX_REPLY = 256 * 1024;

// application/x-www-form-urlencoded: every byte outside the unreserved set escaped, '+' and '/' included,
// so that a server decoding '+' as a space reads what was meant.
QByteArray formBody(const QList<std::pair<QString, QString>>& fields)
{
    QByteArray body;
    for (const auto& [name, value] : fields) {
        if (!body.isEmpty()) {
            body += '&';
        }
        body += QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value);
    }
    return body;
}

Error endpointError(const QString& why)
{
    return pop3::sessionError(ErrorCode::SignIn, Fault::TokenEndpoint, {}, why);
}

} // namespace

TokenClient::TokenClient(QObject* parent) : QObject(parent), m_network(new QNetworkAccessManager(this))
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
         {}, std::move(done));
}

void TokenClient::refresh(const OAuthProvider& provider, const QString& refreshToken, Done done)
{
    QList<std::pair<QString, QString>> fields{{u"grant_type"_s, u"refresh_token"_s},
                                              {u"refresh_token"_s, refreshToken}};
    if (provider.scopeOnRefresh) {
        fields.append({u"scope"_s, provider.scope});
    }
    post(provider, std::move(fields), refreshToken, std::move(done));
}

void TokenClient::post(const OAuthProvider& provider, QList<std::pair<QString, QString>> fields,
                       const QString& oldRefresh, Done done)
{
    fields.append({u"client_id"_s, provider.clientId});
    if (!provider.clientSecret.isEmpty()) {
        fields.append({u"client_secret"_s, provider.clientSecret});
    }
    QNetworkRequest request(provider.tokenUrl);
    request.setHeader(QNetworkRequest::ContentTypeHeader, u"application/x-www-form-urlencoded"_s);
    request.setRawHeader("Accept", "application/json");
    request.setTransferTimeout(TIMEOUT_MS);
    // A token endpoint never redirects; following one could carry the secrets elsewhere.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply* reply = m_network->post(request, formBody(fields));
    connect(reply, &QNetworkReply::finished, this, [reply, oldRefresh, done = std::move(done)] {
        reply->deleteLater();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QByteArray data = reply->read(MAX_REPLY);
        const QJsonObject json = QJsonDocument::fromJson(data).object();
        if (status == 0) {
            done(endpointError(reply->errorString()));
            return;
        }
        if (status != 200) {
            // RFC 6749 section 5.2: the grant is gone (expired, revoked, the password changed).
            if (json.value(u"error"_s).toString() == "invalid_grant"_L1) {
                done(pop3::sessionError(ErrorCode::SignIn, Fault::GrantRevoked));
                return;
            }
            const QString error = json.value(u"error"_s).toString();
            done(endpointError(u"HTTP %1%2"_s.arg(status).arg(error.isEmpty() ? QString() : u" "_s + error.left(40))));
            return;
        }
        TokenGrant grant;
        grant.accessToken = json.value(u"access_token"_s).toString();
        grant.refreshToken = json.value(u"refresh_token"_s).toString(oldRefresh);
        const int lifetime = json.value(u"expires_in"_s).toInt(3600);
        grant.expiresAt = QDateTime::currentDateTimeUtc().addSecs(lifetime);
        if (grant.accessToken.isEmpty() ||
            json.value(u"token_type"_s).toString().compare("bearer"_L1, Qt::CaseInsensitive)) {
            done(endpointError(QCoreApplication::translate("TokenClient", "neplatná odpověď")));
            return;
        }
        done(grant);
    });
}

} // namespace posterak
