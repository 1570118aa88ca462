/*
 * Plays an OAuth authorization server over plain HTTP on 127.0.0.1. onConnection gathers a
 * request's bytes until the header and its Content-Length body are complete, then parses the
 * method, path, query and form. handle() routes the request to authorize, token, introspect or
 * revoke, and the reply goes out with Connection: close before the socket is closed. authorize
 * hands out one-time codes tied to the user, the PKCE challenge and the redirect, and token trades
 * a code or a refresh token for a new access token. An access token counts as active only while
 * its refresh token is still held; setters change later answers, and counters record token,
 * refresh and introspection requests.
 */
#include "LocalAuthServer.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTcpSocket>

using namespace Qt::StringLiterals;

namespace posterak::testing {

namespace {

constexpr qsizetype MAX_REQUEST = 64 * 1024;

QString randomWord(int length)
{
    // '/' and '+' too: real codes carry them, and a client must encode them once, not twice.
    static const QByteArray alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~/+";
    QString word;
    for (int i = 0; i < length; ++i) {
        word += QChar::fromLatin1(alphabet.at(QRandomGenerator::global()->bounded(int(alphabet.size()))));
    }
    return word;
}

QString formValue(const QUrlQuery& form, const QString& key)
{
    // Fully decoded, so an encoded '/' or '+' reaches the comparisons as the plain character.
    return form.queryItemValue(key, QUrl::FullyDecoded);
}

} // namespace

LocalAuthServer::LocalAuthServer(QObject* parent) : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, &LocalAuthServer::onConnection);
}

bool LocalAuthServer::listen(quint16 port)
{
    return m_server.listen(QHostAddress::LocalHost, port);
}

quint16 LocalAuthServer::port() const
{
    return m_server.serverPort();
}

QUrl LocalAuthServer::authorizationUrl() const
{
    return QUrl(u"http://127.0.0.1:%1/authorize"_s.arg(port()));
}

QUrl LocalAuthServer::tokenUrl() const
{
    return QUrl(u"http://127.0.0.1:%1/token"_s.arg(port()));
}

void LocalAuthServer::setUser(const QString& user)
{
    m_user = user;
}

void LocalAuthServer::setDenied(bool denied)
{
    m_denied = denied;
}

void LocalAuthServer::setAccessTokenLifetime(int seconds)
{
    m_lifetime = seconds;
}

void LocalAuthServer::expireAccessTokens()
{
    // Access tokens become unknown, so introspection reports them inactive, while refresh tokens
    // keep working.
    m_access.clear();
}

void LocalAuthServer::revokeAll()
{
    m_access.clear();
    m_refreshTokens.clear();
}

void LocalAuthServer::onConnection()
{
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        // Drops the socket's buffer so the map holds no dead sockets.
        connect(socket, &QObject::destroyed, this, [this, socket] { m_buffers.remove(socket); });
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
            QByteArray& buffer = m_buffers[socket];
            buffer += socket->readAll();
            const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
            // Checked after appending, so any request beyond 64 KiB is aborted, even a complete
            // one.
            if (buffer.size() > MAX_REQUEST) {
                socket->abort();
                return;
            }
            if (headerEnd < 0) {
                return;
            }
            const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
            qsizetype length = 0;
            // The request line is skipped; the match ignores case, and the 15 characters of
            // "content-length:" are cut off. If the header is missing, the length is 0; if it
            // repeats, the last one counts.
            for (const QByteArray& line : lines.mid(1)) {
                if (line.toLower().startsWith("content-length:")) {
                    length = line.mid(15).trimmed().toLongLong();
                }
            }
            // Waits for the header, the blank line and the body: with the header ending at offset
            // 120 and a length of 30, that needs 154 bytes.
            if (buffer.size() < headerEnd + 4 + length) {
                return;
            }
            // "POST /token HTTP/1.1" gives the method POST and the target /token.
            const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
            const QUrl target(QString::fromLatin1(first.value(1)));
            // A form body (HTML's application/x-www-form-urlencoded) reads '+' as a space, as real servers do.
            QByteArray body = buffer.mid(headerEnd + 4, length);
            body.replace('+', "%20");
            Request request{first.value(0), target.path(), QUrlQuery(target), QUrlQuery(QString::fromLatin1(body))};
            const Response response = handle(request);
            // The reason phrase is always "X", and the content type is always JSON, even for a 302
            // with an empty body.
            QByteArray out = "HTTP/1.1 " + QByteArray::number(response.status) + " X\r\nConnection: close\r\n";
            if (!response.location.isEmpty()) {
                out += "Location: " + response.location + "\r\n";
            }
            out += "Content-Type: application/json\r\nContent-Length: " + QByteArray::number(response.body.size()) +
                   "\r\n\r\n" + response.body;
            socket->write(out);
            socket->disconnectFromHost();
        });
    }
}

LocalAuthServer::Response LocalAuthServer::handle(const Request& request)
{
    if (request.method == "GET" && request.path == "/authorize"_L1) {
        return authorize(request.query);
    }
    if (request.method == "POST" && request.path == "/token"_L1) {
        return token(request.form);
    }
    if (request.method == "POST" && request.path == "/introspect"_L1) {
        return introspect(request.form);
    }
    if (request.method == "POST" && request.path == "/revoke"_L1) {
        // Only the refresh token is removed; access tokens issued under it then introspect as
        // inactive.
        m_refreshTokens.remove(formValue(request.form, u"token"_s));
        return {};
    }
    return error(404, u"not_found"_s);
}

LocalAuthServer::Response LocalAuthServer::authorize(const QUrlQuery& query)
{
    m_lastAuthorization = query;
    // A bad redirect or client id gets a plain 400 instead of a redirect.
    QUrl redirect(query.queryItemValue(u"redirect_uri"_s, QUrl::FullyDecoded));
    // RFC 8252 section 7.3: a native client's redirect goes to the loopback address over plain HTTP.
    if (redirect.scheme() != "http"_L1 || redirect.host() != "127.0.0.1"_L1 ||
        query.queryItemValue(u"client_id"_s) != QLatin1String(CLIENT_ID)) {
        return error(400, u"invalid_request"_s);
    }
    QUrlQuery back;
    // The state is echoed unchanged.
    back.addQueryItem(u"state"_s, query.queryItemValue(u"state"_s));
    // A denial goes back through the redirect, not as an HTTP error.
    if (m_denied) {
        back.addQueryItem(u"error"_s, u"access_denied"_s);
    } else if (query.queryItemValue(u"code_challenge_method"_s) != "S256"_L1 ||
               query.queryItemValue(u"code_challenge"_s).isEmpty() ||
               query.queryItemValue(u"response_type"_s) != "code"_L1) {
        back.addQueryItem(u"error"_s, u"invalid_request"_s);
    } else {
        const QString code = randomWord(40);
        m_codes.insert(code, {m_user, query.queryItemValue(u"code_challenge"_s), redirect.toString(), true});
        // The code is percent-encoded so that '/' and '+' survive; the client must decode it
        // exactly once to match.
        back.addQueryItem(u"code"_s, QString::fromLatin1(QUrl::toPercentEncoding(code)));
    }
    redirect.setQuery(back);
    return {302, {}, redirect.toEncoded()};
}

LocalAuthServer::Response LocalAuthServer::token(const QUrlQuery& form)
{
    ++m_tokenRequests;
    if (formValue(form, u"client_id"_s) != QLatin1String(CLIENT_ID)) {
        return error(401, u"invalid_client"_s);
    }
    const QString grantType = formValue(form, u"grant_type"_s);
    if (grantType == "authorization_code"_L1) {
        // take() makes a code single-use, even when the exchange then fails; an unknown code
        // yields a grant with an empty user, which gives invalid_grant.
        const Grant grant = m_codes.take(formValue(form, u"code"_s));
        const QByteArray verifier = formValue(form, u"code_verifier"_s).toLatin1();
        // PKCE S256: the unpadded base64url form of SHA-256 over the verifier must equal the
        // stored challenge.
        const QByteArray challenge = QCryptographicHash::hash(verifier, QCryptographicHash::Sha256)
                                         .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
        if (m_refuseCodes || grant.user.isEmpty() || grant.redirect != formValue(form, u"redirect_uri"_s) ||
            QString::fromLatin1(challenge) != grant.challenge) {
            return error(400, u"invalid_grant"_s);
        }
        const QString refresh = randomWord(60);
        m_refreshTokens.insert(refresh, grant);
        return issue(refresh, grant.user);
    }
    if (grantType == "refresh_token"_L1) {
        ++m_refreshRequests;
        const QString refresh = formValue(form, u"refresh_token"_s);
        if (!m_refreshTokens.contains(refresh)) {
            return error(400, u"invalid_grant"_s);
        }
        if (m_rotate) {
            const QString next = randomWord(60);
            // With rotation, the old refresh token stops working and its grant moves to the new
            // one.
            m_refreshTokens.insert(next, m_refreshTokens.take(refresh));
            return issue(next, m_refreshTokens.value(next).user);
        }
        // Without rotation, the same refresh token is returned again.
        return issue(refresh, m_refreshTokens.value(refresh).user);
    }
    return error(400, u"unsupported_grant_type"_s);
}

void LocalAuthServer::setRotateRefreshTokens(bool rotate)
{
    m_rotate = rotate;
}

void LocalAuthServer::setRefuseCodes(bool refuse)
{
    m_refuseCodes = refuse;
}

void LocalAuthServer::setPadding(qsizetype bytes)
{
    m_padding = bytes;
}

QString LocalAuthServer::grantFor(const QString& user)
{
    const QString refresh = randomWord(60);
    // Registers a refresh token directly, skipping the code flow, with an empty challenge and
    // redirect.
    m_refreshTokens.insert(refresh, Grant{user, {}, {}, true});
    return refresh;
}

LocalAuthServer::Response LocalAuthServer::issue(const QString& refreshToken, const QString& user)
{
    // About as long as a Microsoft token: XOAUTH2 then needs the two-step form.
    const QString access = u"at."_s + randomWord(900).replace(u'/', u'_').replace(u'+', u'-');
    m_access.insert(access, {user, refreshToken});
    QJsonObject json{{u"access_token"_s, access},
                     {u"token_type"_s, u"Bearer"_s},
                     {u"expires_in"_s, m_lifetime},
                     {u"refresh_token"_s, refreshToken}};
    if (m_padding > 0) {
        // Lengthens the JSON body by m_padding characters.
        json.insert(u"padding"_s, QString(m_padding, u'x'));
    }
    return {200, QJsonDocument(json).toJson(QJsonDocument::Compact), {}};
}

LocalAuthServer::Response LocalAuthServer::introspect(const QUrlQuery& form)
{
    ++m_introspections;
    const QString token = formValue(form, u"token"_s);
    const auto found = m_access.constFind(token);
    QJsonObject json{{u"active"_s, false}};
    // Active only when the access token is known and the refresh token it was issued under is
    // still held.
    if (found != m_access.constEnd() && m_refreshTokens.contains(found->second)) {
        json = {{u"active"_s, true}, {u"username"_s, found->first}};
    }
    return {200, QJsonDocument(json).toJson(QJsonDocument::Compact), {}};
}

LocalAuthServer::Response LocalAuthServer::error(int status, const QString& code)
{
    // The error body is {"error": code}.
    return {status, QJsonDocument(QJsonObject{{u"error"_s, code}}).toJson(QJsonDocument::Compact), {}};
}

} // namespace posterak::testing
