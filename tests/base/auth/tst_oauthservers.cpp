// Signing in and logging in with OAuth2 and SASL against the real servers on loopback: the local
// authorization server issues the tokens, a scripted browser follows its redirect, and Dovecot's oauth2 passdb
// asks it whether a token is active. AUTH PLAIN runs against Dovecot and Courier.
#include "LocalAuthServer.h"
#include "SessionWait.h"
#include "TestServerEnv.h"
#include "base/auth/OAuthSignIn.h"
#include "base/auth/TokenClient.h"
#include "base/pop3/Pop3Login.h"
#include "base/pop3/Sasl.h"
#include "base/pop3/SessionError.h"
#include "engine/pop3/MailboxSession.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace posterak;
using namespace posterak::pop3;
using posterak::testing::LocalAuthServer;
using posterak::testing::TestServerEnv;
using posterak::testing::waitForResult;

namespace {

// The one user the authorization server signs in and every POP3 login here uses; it is also sent
// as the login hint.
const QString USER = u"novak"_s;

// The user's browser: opens the address and follows every redirect, the last one to the loopback listener.
class ScriptedBrowser
{
public:
    // Starts a GET and returns at once, always reporting success. The network manager follows the
    // redirects while the event loop runs, refusing only https-to-http ones. The reply's body is
    // never read, and the reply deletes itself when finished.
    bool open(const QUrl& url)
    {
        QNetworkRequest request(url);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
        QNetworkReply* reply = m_network.get(request);
        QObject::connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
        // Counted so that signIn can check exactly one browser opening per sign-in.
        ++m_opened;
        return true;
    }
    int opened() const { return m_opened; }

private:
    QNetworkAccessManager m_network;
    int m_opened = 0;
};

// A POP3 login by the engine's own dialogue on a TLS socket of the test, recording what the client wrote.
struct RawLogin
{
    // Every byte the client queued, so a test can look for AUTH PLAIN or PASS.
    QByteArray written;
    // Stays None when the TLS handshake fails before any reply.
    Pop3Login::Action last = Pop3Login::Action::None;
    Error error;
};

// Drives Pop3Login by hand with blocking socket calls. Each pass sends what the protocol queued,
// waits up to ten seconds for data, feeds it in, and passes every complete reply to the login. The
// loop stops on LoggedIn, on Failed, on a dropped connection or on a silent server. A failed
// handshake returns at once with the socket's error text.
RawLogin rawLogin(const TestServerEnv& env, const QString& user, const QByteArray& secret, AuthMethod method)
{
    RawLogin outcome;
    QSslSocket socket;
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.addCaCertificates(env.caFile());
    socket.setSslConfiguration(tls);
    socket.connectToHostEncrypted(u"127.0.0.1"_s, env.pop3sPort());
    if (!socket.waitForEncrypted(10000)) {
        outcome.error.text = socket.errorString();
        return outcome;
    }
    const pop3::Result<ServerAddress> address = ServerAddress::parse(u"pop3s://127.0.0.1:%1"_s.arg(env.pop3sPort()));
    Pop3Protocol protocol(true);
    Pop3Login login(protocol, {address.value(), user.toUtf8(), secret, false, method});
    while (outcome.last != Pop3Login::Action::LoggedIn && outcome.last != Pop3Login::Action::Failed &&
           socket.state() == QAbstractSocket::ConnectedState) {
        const QByteArray out = protocol.takeOutgoing();
        outcome.written += out;
        socket.write(out);
        if (!socket.waitForReadyRead(10000)) {
            break;
        }
        protocol.feed(socket.readAll());
        while (std::optional<Pop3Reply> reply = protocol.nextReply()) {
            outcome.last = login.handle(*reply);
        }
    }
    // Whatever the last reply made the login queue is recorded as well, though it is never sent.
    outcome.written += protocol.takeOutgoing();
    outcome.error = login.error();
    return outcome;
}

} // namespace

// All cases share one Dovecot fixture and one local authorization server. The server listens on
// the port Dovecot's oauth2 passdb asks, so every token login here also reaches it.
class TestOAuthServers : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void signIn_data();
    void signIn();
    void tokenLogin_data();
    void tokenLogin();
    void refreshAndExpiry();
    void revokedGrant();
    void xoauth2TwoStep();
    void plainInsideTls_data();
    void plainInsideTls();

private:
    OAuthProvider provider() const;
    posterak::Result<TokenGrant> signInOnce();
    pop3::Result<int> count(const QString& server, const QString& token);

    TestServerEnv m_dovecot;
    LocalAuthServer m_auth;
    ScriptedBrowser m_browser;
};

// Fails the whole run if the fixture's env file cannot be loaded, names no introspection port, or
// that port is already bound.
void TestOAuthServers::initTestCase()
{
    QString error;
    QVERIFY2(m_dovecot.load(TESTS_BINARY_DIR "/dovecot/env"_L1, &error), qPrintable(error));
    QVERIFY2(m_dovecot.oauthPort() != 0, "the Dovecot fixture names no introspection port");
    QVERIFY2(m_auth.listen(m_dovecot.oauthPort()), "the introspection port is taken");
    m_auth.setUser(USER);
}

// Runs before each case and restores granting and a one-hour token lifetime, since signIn can
// leave denial on.
void TestOAuthServers::init()
{
    m_auth.setDenied(false);
    m_auth.setAccessTokenLifetime(3600);
}

// Points the provider at the loopback server. offline_access in the scope asks for a refresh
// token, and no client secret is set.
OAuthProvider TestOAuthServers::provider() const
{
    OAuthProvider provider;
    provider.name = u"Test"_s;
    provider.authorizationUrl = m_auth.authorizationUrl();
    provider.tokenUrl = m_auth.tokenUrl();
    provider.scope = u"pop3 offline_access"_s;
    provider.clientId = QString::fromLatin1(LocalAuthServer::CLIENT_ID);
    return provider;
}

// Runs one full sign-in. The callback hands the authorization address to the scripted browser,
// whose redirects end at the sign-in's loopback listener, and finished delivers the grant. The
// event loop runs for up to 20 seconds; past that a Timeout session error is returned. signIn
// lives on the stack, so the wait must end before it returns.
posterak::Result<TokenGrant> TestOAuthServers::signInOnce()
{
    OAuthSignIn signIn;
    signIn.setBrowser([this](const QUrl& url) { return m_browser.open(url); });
    std::optional<posterak::Result<TokenGrant>> finished;
    connect(&signIn, &OAuthSignIn::finished, this,
            [&finished](const posterak::Result<TokenGrant>& result) { finished = result; });
    signIn.start(provider(), USER);
    if (!QTest::qWaitFor([&finished] { return finished.has_value(); }, 20000)) {
        return sessionError(ErrorCode::Timeout);
    }
    return *finished;
}

// Logs in through MailboxSession with the token as the OAuth2 secret and returns the message
// count. It returns a Timeout error when countFinished never arrives. No capability cache is set,
// so nothing carries over between calls.
pop3::Result<int> TestOAuthServers::count(const QString& server, const QString& token)
{
    MailboxSession session;
    SessionOptions options;
    options.caFile = m_dovecot.caFile();
    session.setOptions(options);
    session.setCapabilityCache(nullptr);
    const Credentials credentials{server, USER, token, AuthMethod::OAuth2};
    const auto result = waitForResult(session, &MailboxSession::countFinished, [&] { session.count(credentials); });
    return result ? *result : pop3::Result<int>(sessionError(ErrorCode::Timeout));
}

void TestOAuthServers::signIn_data()
{
    QTest::addColumn<bool>("denied");
    QTest::addColumn<Fault>("fault"); // None: tokens

    QTest::newRow("granted") << false << Fault::None;
    QTest::newRow("the user says no") << true << Fault::SignInRefused;
}

void TestOAuthServers::signIn()
{
    QFETCH(bool, denied);
    QFETCH(Fault, fault);

    m_auth.setDenied(denied);
    // The browser is shared by all cases, so the count is taken relative to its value before this
    // sign-in.
    const int opened = m_browser.opened();
    const posterak::Result<TokenGrant> grant = signInOnce();
    QCOMPARE(m_browser.opened(), opened + 1);
    // RFC 7636: the challenge goes with the request, the verifier only to the token endpoint.
    QCOMPARE(m_auth.lastAuthorization().queryItemValue(u"code_challenge_method"_s), u"S256"_s);
    QCOMPARE(m_auth.lastAuthorization().queryItemValue(u"login_hint"_s), USER);
    QVERIFY(!m_auth.lastAuthorization().hasQueryItem(u"code_verifier"_s));
    if (fault == Fault::None) {
        QVERIFY2(grant.ok(), qPrintable(grant.ok() ? QString() : grant.error().text));
        // The server issues access tokens over 255 characters, which tokenLogin needs in order to
        // exercise the two-step form.
        QVERIFY(grant.value().accessToken.size() > 255);
        QVERIFY(!grant.value().refreshToken.isEmpty());
        // init sets a 3600-second lifetime; comparing against 3000 seconds leaves slack for the
        // time the sign-in itself takes.
        QVERIFY(grant.value().expiresAt > QDateTime::currentDateTimeUtc().addSecs(3000));
    } else {
        QVERIFY(!grant.ok());
        // A refusal in the browser comes back as SignInFailed, with the row's fault.
        QCOMPARE(grant.error().code, ErrorCode::SignInFailed);
        QCOMPARE(grant.error().fault, fault);
    }
}

void TestOAuthServers::tokenLogin_data()
{
    QTest::addColumn<QString>("server");
    QTest::newRow("TLS from the first byte") << u"pop3s://127.0.0.1:%1"_s;
    QTest::newRow("STLS, the token only after the upgrade") << u"127.0.0.1:%1"_s;
}

// A token far over POP3's 255 octets: OAUTHBEARER (listed by Dovecot) in the two-step form.
void TestOAuthServers::tokenLogin()
{
    QFETCH(QString, server);
    const posterak::Result<TokenGrant> grant = signInOnce();
    QVERIFY(grant.ok());
    const quint16 port = server.startsWith("pop3s"_L1) ? m_dovecot.pop3sPort() : m_dovecot.pop3Port();
    // Dovecot asks the authorization server once per token login, so the count must rise by
    // exactly one.
    const int introspections = m_auth.introspections();
    const pop3::Result<int> counted = count(server.arg(port), grant.value().accessToken);
    QVERIFY2(counted.ok(), qPrintable(counted.ok() ? QString() : counted.error().text));
    QVERIFY(counted.value() > 0);
    QVERIFY(!counted.plainLogin());
    QCOMPARE(m_auth.introspections(), introspections + 1);
}

void TestOAuthServers::refreshAndExpiry()
{
    const posterak::Result<TokenGrant> grant = signInOnce();
    QVERIFY(grant.ok());
    const QString server = u"pop3s://127.0.0.1:%1"_s.arg(m_dovecot.pop3sPort());
    // Once the server expires its tokens, the login fails with TokenRefused, and the error text
    // must not contain the token.
    m_auth.expireAccessTokens();
    const pop3::Result<int> expired = count(server, grant.value().accessToken);
    QVERIFY(!expired.ok());
    QCOMPARE(expired.error().code, ErrorCode::SignIn);
    QCOMPARE(expired.error().fault, Fault::TokenRefused);
    QVERIFY(!expired.error().text.contains(grant.value().accessToken));

    TokenClient tokens;
    std::optional<posterak::Result<TokenGrant>> refreshed;
    // Refreshing keeps the same refresh token and issues a new access token, which opens the
    // mailbox again.
    tokens.refresh(provider(), grant.value().refreshToken,
                   [&](const posterak::Result<TokenGrant>& result) { refreshed = result; });
    QTRY_VERIFY_WITH_TIMEOUT(refreshed.has_value(), 10000);
    QVERIFY(refreshed->ok());
    QCOMPARE(refreshed->value().refreshToken, grant.value().refreshToken);
    QVERIFY(refreshed->value().accessToken != grant.value().accessToken);
    QVERIFY(count(server, refreshed->value().accessToken).ok());
}

void TestOAuthServers::revokedGrant()
{
    const posterak::Result<TokenGrant> grant = signInOnce();
    QVERIFY(grant.ok());
    // After every grant is withdrawn, the refresh must fail with GrantRevoked and a text that asks
    // the user to sign in again.
    m_auth.revokeAll();
    TokenClient tokens;
    std::optional<posterak::Result<TokenGrant>> refreshed;
    tokens.refresh(provider(), grant.value().refreshToken,
                   [&](const posterak::Result<TokenGrant>& result) { refreshed = result; });
    QTRY_VERIFY_WITH_TIMEOUT(refreshed.has_value(), 10000);
    QVERIFY(!refreshed->ok());
    QCOMPARE(refreshed->error().code, ErrorCode::SignIn);
    QCOMPARE(refreshed->error().fault, Fault::GrantRevoked);
    QVERIFY(refreshed->error().text.startsWith(u"Přihlaste se znovu"_s));
    // The access token of a withdrawn grant no longer opens the mailbox either.
    const pop3::Result<int> counted =
        count(u"pop3s://127.0.0.1:%1"_s.arg(m_dovecot.pop3sPort()), grant.value().accessToken);
    QVERIFY(!counted.ok());
    QCOMPARE(counted.error().fault, Fault::TokenRefused);
}

// XOAUTH2 as Microsoft wants it, spoken to Dovecot by the protocol core: the command, the server's "+ ", the
// token on its own line; and a refused token's error challenge answered with an empty line.
void TestOAuthServers::xoauth2TwoStep()
{
    const posterak::Result<TokenGrant> grant = signInOnce();
    QVERIFY(grant.ok());
    // Runs once with the real token, which must reach Transaction, and once with a bogus one,
    // which must get the error challenge.
    for (const bool valid : {true, false}) {
        QSslSocket socket;
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.addCaCertificates(m_dovecot.caFile());
        socket.setSslConfiguration(tls);
        socket.connectToHostEncrypted(u"127.0.0.1"_s, m_dovecot.pop3sPort());
        QVERIFY(socket.waitForEncrypted(10000));
        Pop3Protocol protocol(true);
        // Sends one command and waits for one complete reply. It returns none on misuse or after
        // ten seconds without data. A blocking waitForReadyRead here would stall the in-process
        // authorization server that Dovecot is waiting on.
        const auto exchange = [&](const Pop3Command& command) -> std::optional<Pop3Reply> {
            if (protocol.send(command) != Pop3Protocol::Misuse::None) {
                return std::nullopt;
            }
            socket.write(protocol.takeOutgoing());
            // The event loop keeps running: Dovecot asks this process's authorization server meanwhile.
            while (QTest::qWaitFor([&socket] { return socket.bytesAvailable() > 0; }, 10000)) {
                protocol.feed(socket.readAll());
                if (std::optional<Pop3Reply> reply = protocol.nextReply()) {
                    return reply;
                }
            }
            return std::nullopt;
        };
        // The greeting must arrive, and be positive, before AUTH is sent.
        QVERIFY(socket.waitForReadyRead(10000));
        protocol.feed(socket.readAll());
        QVERIFY(protocol.nextReply()->ok);
        // AUTH XOAUTH2 with no initial response must draw a continuation.
        const std::optional<Pop3Reply> challenge = exchange({Pop3Command::Kind::Auth, "XOAUTH2"});
        QVERIFY(challenge && challenge->continuation);
        const QByteArray token = valid ? grant.value().accessToken.toLatin1() : QByteArray("at.not-a-token");
        const std::optional<Pop3Reply> answer =
            exchange({Pop3Command::Kind::AuthResponse,
                      sasl::initialResponse(sasl::Mechanism::XOAuth2, USER.toUtf8(), token, {}, 0)});
        QVERIFY(answer);
        if (valid) {
            QVERIFY(answer->ok);
            QCOMPARE(protocol.state(), Pop3Protocol::State::Transaction);
            continue;
        }
        // A refused token gets a continuation carrying an encoded error rather than an immediate
        // failure, and decodeOAuthError must read it as TokenRefused.
        QVERIFY(answer->continuation);
        QCOMPARE(sasl::decodeOAuthError(answer->text).fault, Fault::TokenRefused);
        // Only after the client acknowledges the challenge does the server end with a plain
        // failure that is not a continuation.
        const std::optional<Pop3Reply> refusal =
            exchange({Pop3Command::Kind::AuthResponse, sasl::errorAcknowledgement(sasl::Mechanism::XOAuth2)});
        QVERIFY(refusal && !refusal->ok && !refusal->continuation);
    }
}

void TestOAuthServers::plainInsideTls_data()
{
    QTest::addColumn<QString>("server");
    QTest::newRow("dovecot") << u"dovecot"_s;
    QTest::newRow("courier") << u"courier"_s;
}

// Both servers list SASL PLAIN inside TLS; the login takes it, in one command, and a UTF-8 free name works.
void TestOAuthServers::plainInsideTls()
{
    QFETCH(QString, server);
    // Each row loads its own server's fixture from its env directory; the shared Dovecot fixture
    // is not used here.
    TestServerEnv env;
    QString error;
    QVERIFY2(env.load(TESTS_BINARY_DIR "/"_L1 + server + "/env"_L1, &error), qPrintable(error));
    // Logs in as the first user the fixture lists, with the fixture's password.
    const QString user = env.users().value(0);
    const RawLogin good = rawLogin(env, user, env.password().toUtf8(), AuthMethod::Password);
    QCOMPARE(good.last, Pop3Login::Action::LoggedIn);
    // The credentials must go in AUTH PLAIN and never in a PASS command.
    QVERIFY2(good.written.contains("AUTH PLAIN "), good.written.constData());
    QVERIFY(!good.written.contains("PASS "));
    const RawLogin bad = rawLogin(env, user, "wrong-password", AuthMethod::Password);
    QCOMPARE(bad.last, Pop3Login::Action::Failed);
    QCOMPARE(bad.error.code, ErrorCode::Login);
}

// The network manager, the sockets and qWaitFor need a QCoreApplication, which the GUI-less main
// provides.
QTEST_GUILESS_MAIN(TestOAuthServers)
#include "tst_oauthservers.moc"
