#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QTcpServer>
#include <QUrl>
#include <QUrlQuery>

class QTcpSocket;

namespace posterak::testing {

// An OAuth2 authorization server on loopback for the tests, as small as the flows need: an authorization
// endpoint that signs in `user` at once and sends the browser back to the client's loopback redirect with a
// code (RFC 6749 section 4.1, PKCE S256 required, RFC 7636), a token endpoint for that code and for refresh
// tokens, RFC 7009 revocation and RFC 7662 introspection (Dovecot's oauth2 passdb asks it whether a token is
// active and whose it is). Access tokens are long, as Microsoft's are, so that XOAUTH2 does not fit in one
// POP3 command line. The test drives time and the user's consent through the methods below; plain HTTP/1.1,
// one request a connection.
class LocalAuthServer : public QObject
{
    Q_OBJECT
public:
    static constexpr auto CLIENT_ID = "posterak-test-client";

    explicit LocalAuthServer(QObject* parent = nullptr);

    // port 0: any free one.
    bool listen(quint16 port = 0);
    quint16 port() const;
    QUrl authorizationUrl() const;
    QUrl tokenUrl() const;

    // Whom the authorization endpoint signs in (the POP3 user name of the token).
    void setUser(const QString& user);
    // The user says no at the consent screen.
    void setDenied(bool denied);
    void setAccessTokenLifetime(int seconds);
    // Every access token issued so far stops being active, as if its time ran out.
    void expireAccessTokens();
    // A grant `user` gave before (a sign-in of an earlier run): its refresh token.
    QString grantFor(const QString& user);
    // The user withdrew the grant: refresh tokens and their access tokens stop working.
    void revokeAll();
    // A refresh gives a new refresh token and ends the old one (RFC 6749 section 6).
    void setRotateRefreshTokens(bool rotate);
    // The token endpoint refuses every code the browser brings (invalid_grant), as for a code used twice.
    void setRefuseCodes(bool refuse);
    // The token endpoint's answers carry this many bytes more, in a field of their own.
    void setPadding(qsizetype bytes);

    int tokenRequests() const { return m_tokenRequests; }
    int refreshRequests() const { return m_refreshRequests; }
    int introspections() const { return m_introspections; }
    QUrlQuery lastAuthorization() const { return m_lastAuthorization; }

private:
    struct Request
    {
        QByteArray method;
        QString path;
        QUrlQuery query;
        QUrlQuery form;
    };
    struct Grant
    {
        QString user;
        QString challenge;
        QString redirect;
        bool active = true;
    };
    struct Response
    {
        int status = 200;
        QByteArray body;
        QByteArray location;
    };

    void onConnection();
    Response handle(const Request& request);
    Response authorize(const QUrlQuery& query);
    Response token(const QUrlQuery& form);
    Response introspect(const QUrlQuery& form);
    Response issue(const QString& refreshToken, const QString& user);
    static Response error(int status, const QString& code);

    QTcpServer m_server;
    QHash<QTcpSocket*, QByteArray> m_buffers; // what each connection sent so far
    QString m_user;
    bool m_denied = false;
    bool m_rotate = false;
    bool m_refuseCodes = false;
    qsizetype m_padding = 0;
    int m_lifetime = 3600;
    QHash<QString, Grant> m_codes;                    // code → what it was issued for
    QHash<QString, Grant> m_refreshTokens;            // refresh token → its grant
    QHash<QString, QPair<QString, QString>> m_access; // access token → (user, refresh token); removed when inactive
    int m_tokenRequests = 0;
    int m_refreshRequests = 0;
    int m_introspections = 0;
    QUrlQuery m_lastAuthorization;
};

} // namespace posterak::testing
