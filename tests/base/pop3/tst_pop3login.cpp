// The login dialogue without a socket: server lines in, the exact client lines out.
#include "base/pop3/CapabilityCache.h"
#include "base/pop3/Pop3Login.h"

#include <QTest>

using namespace posterak::pop3;
using namespace Qt::StringLiterals;
using Action = Pop3Login::Action;
using Step = Pop3Login::Step;

namespace {

// A transcript step: bytes from the server, the bytes the client must send now, or the TLS handshake
// the login asked for (after STLS) completing.
struct Line
{
    enum class Type {
        Server,
        Client,
        Handshake,
    };
    Type type;
    QByteArray bytes;
};

Line server(QByteArray bytes)
{
    return {Line::Type::Server, std::move(bytes)};
}

Line client(QByteArray bytes)
{
    return {Line::Type::Client, std::move(bytes)};
}

Line handshake()
{
    return {Line::Type::Handshake, {}};
}

using Transcript = QList<Line>;

// What the cache remembers of the server before the login, as CAPA lines; empty: nothing.
struct Remembered
{
    QByteArray plainSide;
    QByteArray tlsSide;
};

const QByteArray CAPA_PLAIN = "+OK\r\nUSER\r\nUIDL\r\n.\r\n";
const QByteArray CAPA_STLS = "+OK\r\nUSER\r\nSTLS\r\n.\r\n";
const QByteArray CAPA_PIPELINING = "+OK\r\nUSER\r\nPIPELINING\r\n.\r\n";
const QByteArray CAPA_UTF8 = "+OK\r\nUSER\r\nUTF8 USER\r\n.\r\n";
const QByteArray APOP_STAMP = "<1896.697170952@dbc.mtview.ca.us>";

Pop3Capabilities capabilities(const QByteArray& lines)
{
    Pop3Protocol parser;
    parser.feed("+OK\r\n");
    (void)parser.send({Pop3Command::Kind::Capa, {}});
    parser.takeOutgoing();
    parser.feed("+OK\r\n" + lines + "\r\n.\r\n");
    return parser.capabilities();
}

} // namespace

Q_DECLARE_METATYPE(Transcript)
Q_DECLARE_METATYPE(Remembered)

class TestPop3Login : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void transcripts_data();
    void transcripts();
    void serverEchoesAuth_data();
    void serverEchoesAuth();
};

void TestPop3Login::transcripts_data()
{
    QTest::addColumn<QString>("server");   // the account's server text
    QTest::addColumn<bool>("tlsRequired"); // the server was once seen with TLS
    QTest::addColumn<Remembered>("remembered");
    QTest::addColumn<Transcript>("transcript");
    QTest::addColumn<Step>("step");      // where the login ends
    QTest::addColumn<ErrorCode>("code"); // when it failed
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<bool>("plainLogin");
    QTest::addColumn<bool>("sawTls");
    QTest::addColumn<AuthMethod>("method");
    QTest::addColumn<QByteArray>("secret"); // the password, or the OAuth2 access token
    QTest::addColumn<QString>("saying");    // part of the failure's text, where it matters

    const QString host = u"mail.example.cz"_s;
    const QString plain = u"pop3://mail.example.cz"_s;
    const QString tls = u"pop3s://mail.example.cz"_s;
    const Remembered none;
    const auto ok = [](const QString& name, const QString& serverText, bool required, const Remembered& memory,
                       const Transcript& transcript, bool plainLogin, bool sawTls) {
        QTest::newRow(qPrintable(name)) << serverText << required << memory << transcript << Step::Done
                                        << ErrorCode::Protocol << Fault::None << plainLogin << sawTls
                                        << AuthMethod::Password << QByteArray("secret") << QString();
    };
    const auto failing = [](const QString& name, const QString& serverText, bool required, const Remembered& memory,
                            const Transcript& transcript, ErrorCode code, Fault fault) {
        QTest::newRow(qPrintable(name)) << serverText << required << memory << transcript << Step::Failed << code
                                        << fault << false << false << AuthMethod::Password << QByteArray("secret")
                                        << QString();
    };
    // An OAuth2 login always ends inside TLS.
    const auto oauth = [](const QString& name, const QString& serverText, const QByteArray& token,
                          const Transcript& transcript) {
        QTest::newRow(qPrintable(name)) << serverText << false << Remembered{} << transcript << Step::Done
                                        << ErrorCode::Protocol << Fault::None << false << true << AuthMethod::OAuth2
                                        << token << QString();
    };
    const auto oauthFailing = [](const QString& name, const QString& serverText, const Transcript& transcript,
                                 ErrorCode code, Fault fault, const QString& saying = {}) {
        QTest::newRow(qPrintable(name)) << serverText << false << Remembered{} << transcript << Step::Failed << code
                                        << fault << false << false << AuthMethod::OAuth2 << QByteArray("ya29.T0k")
                                        << saying;
    };

    ok(u"no STLS offered: USER and PASS in the clear, lock-step"_s, host, false, none,
       {server("+OK ready\r\n"), client("CAPA\r\n"), server(CAPA_PLAIN), client("USER joe\r\n"), server("+OK\r\n"),
        client("PASS secret\r\n"), server("+OK in\r\n"), client("")},
       true, false);
    // RFC 1939 section 7.
    ok(u"plain greeting with a timestamp: APOP"_s, plain, false, none,
       {server("+OK ready " + APOP_STAMP + "\r\n"), client("CAPA\r\n"), server(CAPA_STLS),
        client("APOP joe " + Pop3Protocol::apopDigest(APOP_STAMP, "secret") + "\r\n"), server("+OK\r\n")},
       true, false);
    // RFC 2595: STLS when offered; inside TLS CAPA again, and USER/PASS although the greeting offered APOP.
    ok(u"STLS offered: upgrade, CAPA again, USER and PASS inside TLS"_s, host, false, none,
       {server("+OK ready " + APOP_STAMP + "\r\n"), client("CAPA\r\n"), server(CAPA_STLS), client("STLS\r\n"),
        server("+OK begin\r\n"), client(""), handshake(), client("CAPA\r\n"), server(CAPA_PLAIN),
        client("USER joe\r\n"), server("+OK\r\n"), client("PASS secret\r\n"), server("+OK\r\n")},
       false, true);
    ok(u"TLS from the first byte"_s, tls, false, none,
       {server("+OK ready\r\n"), client("CAPA\r\n"), server(CAPA_PLAIN), client("USER joe\r\n"), server("+OK\r\n"),
        client("PASS secret\r\n"), server("+OK\r\n")},
       false, true);
    // RFC 2449 section 6.6: USER and PASS share a write; nothing of the mailbox goes with them.
    ok(u"PIPELINING: USER and PASS in one write"_s, tls, false, none,
       {server("+OK ready\r\n"), client("CAPA\r\n"), server(CAPA_PIPELINING), client("USER joe\r\nPASS secret\r\n"),
        server("+OK\r\n+OK\r\n")},
       false, true);
    ok(u"remembered PIPELINING: CAPA, USER and PASS in one write"_s, tls, false, {{}, "USER\r\nPIPELINING"},
       {server("+OK ready\r\n"), client("CAPA\r\nUSER joe\r\nPASS secret\r\n"),
        server(CAPA_PIPELINING + "+OK\r\n+OK\r\n"), client("")},
       false, true);
    // Only a CAPA answered on the plain side decides on STLS; PIPELINING of the plain side is never assumed.
    ok(u"remembered STLS: STLS right after the greeting"_s, host, false, {"STLS\r\nUSER\r\nPIPELINING", {}},
       {server("+OK ready\r\n"), client("STLS\r\n"), server("+OK\r\n"), handshake(), client("CAPA\r\n"),
        server(CAPA_PLAIN), client("USER joe\r\n"), server("+OK\r\n"), client("PASS secret\r\n"), server("+OK\r\n")},
       false, true);
    // RFC 6856: UTF8 follows the login's +OK; its -ERR changes nothing.
    ok(u"UTF8 listed: UTF8 after the login, its -ERR harmless"_s, tls, false, none,
       {server("+OK ready\r\n"), client("CAPA\r\n"), server(CAPA_UTF8), client("USER joe\r\n"), server("+OK\r\n"),
        client("PASS secret\r\n"), server("+OK\r\n"), client("UTF8\r\n"), server("-ERR not now\r\n")},
       false, true);
    ok(u"server once seen with TLS still offers STLS: upgrade"_s, host, true, none,
       {server("+OK ready\r\n"), client("CAPA\r\n"), server(CAPA_STLS), client("STLS\r\n"), server("+OK\r\n"),
        handshake(), client("CAPA\r\n"), server(CAPA_PLAIN), client("USER joe\r\n"), server("+OK\r\n"),
        client("PASS secret\r\n"), server("+OK\r\n")},
       false, true);
    // "pop3://" is the user's own choice of the clear; the memory only guards the automatic upgrade.
    ok(u"pop3:// of a server once seen with TLS: plain as asked"_s, plain, true, none,
       {server("+OK ready\r\n"), client("CAPA\r\n"), server(CAPA_PLAIN), client("USER joe\r\n"), server("+OK\r\n"),
        client("PASS secret\r\n"), server("+OK\r\n")},
       true, false);

    // An attacker deleted STLS from CAPA: not a byte of the login leaves.
    failing(u"server once seen with TLS no longer offers STLS"_s, host, true, none,
            {server("+OK ready " + APOP_STAMP + "\r\n"), client("CAPA\r\n"), server(CAPA_PLAIN), client("")},
            ErrorCode::Tls, Fault::PlainLoginRefused);
    failing(u"STLS refused"_s, host, false, none,
            {server("+OK ready\r\n"), client("CAPA\r\n"), server(CAPA_STLS), client("STLS\r\n"),
             server("-ERR not now\r\n"), client("")},
            ErrorCode::Tls, Fault::StlsRefused);
    failing(u"greeting -ERR"_s, host, false, none, {server("-ERR too busy\r\n"), client("")}, ErrorCode::Connect,
            Fault::GreetingRefused);
    failing(u"password refused"_s, host, false, none,
            {server("+OK ready\r\n"), client("CAPA\r\n"), server(CAPA_PLAIN), client("USER joe\r\n"), server("+OK\r\n"),
             client("PASS secret\r\n"), server("-ERR [AUTH] no\r\n"), client("")},
            ErrorCode::Login, Fault::None);
    failing(u"user refused, PASS not sent"_s, host, false, none,
            {server("+OK ready\r\n"), client("CAPA\r\n"), server(CAPA_PLAIN), client("USER joe\r\n"),
             server("-ERR who?\r\n"), client("")},
            ErrorCode::Login, Fault::None);
    failing(u"mailbox locked"_s, tls, false, none,
            {server("+OK ready\r\n"), client("CAPA\r\n"), server(CAPA_PIPELINING),
             client("USER joe\r\nPASS secret\r\n"), server("+OK\r\n-ERR [IN-USE] locked\r\n")},
            ErrorCode::Locked, Fault::None);

    // SASL (RFC 5034): PLAIN for a password inside TLS only, in one round trip with its initial response.
    const QByteArray CAPA_SASL_PLAIN = "+OK\r\nUSER\r\nSASL PLAIN\r\n.\r\n";
    ok(u"SASL PLAIN listed inside TLS: AUTH PLAIN with the initial response"_s, tls, false, none,
       {server("+OK ready\r\n"), client("CAPA\r\n"), server(CAPA_SASL_PLAIN), client("AUTH PLAIN AGpvZQBzZWNyZXQ=\r\n"),
        server("+OK\r\n")},
       false, true);
    ok(u"SASL PLAIN listed on a plain connection: USER and PASS, never PLAIN"_s, plain, false, none,
       {server("+OK ready\r\n"), client("CAPA\r\n"), server(CAPA_SASL_PLAIN), client("USER joe\r\n"), server("+OK\r\n"),
        client("PASS secret\r\n"), server("+OK\r\n")},
       true, false);
    ok(u"remembered PIPELINING: CAPA and AUTH PLAIN in one write"_s, tls, false,
       {{}, "USER\r\nPIPELINING\r\nSASL PLAIN"},
       {server("+OK ready\r\n"), client("CAPA\r\nAUTH PLAIN AGpvZQBzZWNyZXQ=\r\n"),
        server("+OK\r\nSASL PLAIN\r\nPIPELINING\r\n.\r\n+OK\r\n"), client("")},
       false, true);
    failing(u"AUTH PLAIN refused"_s, tls, false, none,
            {server("+OK ready\r\n"), client("CAPA\r\n"), server(CAPA_SASL_PLAIN),
             client("AUTH PLAIN AGpvZQBzZWNyZXQ=\r\n"), server("-ERR [AUTH] Authentication failed.\r\n"), client("")},
            ErrorCode::Login, Fault::None);

    // OAuth2 bearer tokens: OAUTHBEARER before XOAUTH2; the initial response only within 255 octets.
    const QByteArray longToken(300, 'L');
    oauth(u"XOAUTH2 with a short token: initial response"_s, tls, "ya29.T0k",
          {server("+OK ready\r\n"), client("CAPA\r\n"), server("+OK\r\nSASL PLAIN XOAUTH2\r\n.\r\n"),
           client("AUTH XOAUTH2 dXNlcj1qb2UBYXV0aD1CZWFyZXIgeWEyOS5UMGsBAQ==\r\n"), server("+OK\r\n")});
    oauth(u"XOAUTH2 with a long token: the token on its own line after the challenge"_s, tls, longToken,
          {server("+OK ready\r\n"), client("CAPA\r\n"), server("+OK\r\nSASL XOAUTH2\r\n.\r\n"),
           client("AUTH XOAUTH2\r\n"), server("+ \r\n"),
           client("dXNlcj1qb2UBYXV0aD1CZWFyZXIgTExMTExMTExMTExMTExMTExMTExMTExMTExMTExMTExMTExMTExMTExMTExMTExMTExMTExM"
                  "TExMTExMTExMTExMTExMTExMTExMTExMTExMTExMTExMTExMTExMTExMTExMTExMTExMTExMTExMTExMTExMTExMTExMTExMTExM"
                  "TExMTExMTExMTExMTExMTExMTExMTExMTExMTExMTExMTExMTExMTExMTExMTExMTExMTExMTExMTExMTExMTExMTExMTExMTExM"
                  "TExMTExMTExMTExMTExMTExMTExMTExMTExMTExMTExMTExMTExMTExMTExMTExMTExMTExMTExMTExMTExMTExMTExMTExMTExM"
                  "TExMTExMTExMTExMTExMTExMTExMAQE=\r\n"),
           server("+OK\r\n")});
    oauth(u"OAUTHBEARER listed: preferred to XOAUTH2"_s, tls, "ya29.T0k",
          {server("+OK ready\r\n"), client("CAPA\r\n"), server("+OK\r\nSASL XOAUTH2 OAUTHBEARER\r\n.\r\n"),
           client("AUTH OAUTHBEARER "
                  "bixhPWpvZSwBaG9zdD1tYWlsLmV4YW1wbGUuY3oBcG9ydD05OTUBYXV0aD1CZWFyZXIgeWEyOS5UMGsBAQ==\r\n"),
           server("+OK\r\n")});
    oauth(u"no SASL list: XOAUTH2 all the same"_s, tls, "ya29.T0k",
          {server("+OK ready\r\n"), client("CAPA\r\n"), server(CAPA_PLAIN),
           client("AUTH XOAUTH2 dXNlcj1qb2UBYXV0aD1CZWFyZXIgeWEyOS5UMGsBAQ==\r\n"), server("+OK\r\n")});
    oauth(u"STLS first, the token only inside TLS"_s, host, "ya29.T0k",
          {server("+OK ready\r\n"), client("CAPA\r\n"), server("+OK\r\nSTLS\r\nSASL OAUTHBEARER\r\n.\r\n"),
           client("STLS\r\n"), server("+OK\r\n"), handshake(), client("CAPA\r\n"),
           server("+OK\r\nSASL OAUTHBEARER\r\n.\r\n"),
           client("AUTH OAUTHBEARER "
                  "bixhPWpvZSwBaG9zdD1tYWlsLmV4YW1wbGUuY3oBcG9ydD0xMTABYXV0aD1CZWFyZXIgeWEyOS5UMGsBAQ==\r\n"),
           server("+OK\r\n")});
    oauthFailing(u"plain server: the token stays home"_s, plain,
                 {server("+OK ready\r\n"), client("CAPA\r\n"), server("+OK\r\nSASL XOAUTH2\r\n.\r\n"), client("")},
                 ErrorCode::Tls, Fault::TokenNeedsTls);
    oauthFailing(u"no STLS offered: the token stays home"_s, host,
                 {server("+OK ready\r\n"), client("CAPA\r\n"), server("+OK\r\nSASL XOAUTH2\r\n.\r\n"), client("")},
                 ErrorCode::Tls, Fault::TokenNeedsTls);
    oauthFailing(u"SASL list without an OAuth2 mechanism"_s, tls,
                 {server("+OK ready\r\n"), client("CAPA\r\n"), server(CAPA_SASL_PLAIN), client("")}, ErrorCode::Login,
                 Fault::NoOAuthMechanism);
    // The error challenge is answered as each mechanism wants, then -ERR ends the exchange.
    oauthFailing(u"XOAUTH2 token refused: error JSON, empty response"_s, tls,
                 {server("+OK ready\r\n"), client("CAPA\r\n"), server("+OK\r\nSASL XOAUTH2\r\n.\r\n"),
                  client("AUTH XOAUTH2 dXNlcj1qb2UBYXV0aD1CZWFyZXIgeWEyOS5UMGsBAQ==\r\n"),
                  server("+ eyJzdGF0dXMiOiI0MDEiLCJzY2hlbWVzIjoiYmVhcmVyIn0=\r\n"), client("\r\n"),
                  server("-ERR [AUTH] Authentication failed.\r\n"), client("")},
                 ErrorCode::SignIn, Fault::TokenRefused, u"Přihlásit"_s);
    oauthFailing(
        u"OAUTHBEARER scope refused: answered with 0x01"_s, tls,
        {server("+OK ready\r\n"), client("CAPA\r\n"), server("+OK\r\nSASL OAUTHBEARER\r\n.\r\n"),
         client("AUTH OAUTHBEARER "
                "bixhPWpvZSwBaG9zdD1tYWlsLmV4YW1wbGUuY3oBcG9ydD05OTUBYXV0aD1CZWFyZXIgeWEyOS5UMGsBAQ==\r\n"),
         server("+ eyJzdGF0dXMiOiJpbnN1ZmZpY2llbnRfc2NvcGUiLCJzY29wZSI6Imh0dHBzOi8vbWFpbC5nb29nbGUuY29tLyJ9\r\n"),
         client("AQ==\r\n"), server("-ERR [AUTH] Authentication failed.\r\n")},
        ErrorCode::SignIn, Fault::TokenScope);
    oauthFailing(u"other OAuth2 error: its status in the text"_s, tls,
                 {server("+OK ready\r\n"), client("CAPA\r\n"), server("+OK\r\nSASL XOAUTH2\r\n.\r\n"),
                  client("AUTH XOAUTH2 dXNlcj1qb2UBYXV0aD1CZWFyZXIgeWEyOS5UMGsBAQ==\r\n"),
                  server("+ eyJzdGF0dXMiOiI0MDAifQ==\r\n"), client("\r\n"),
                  server("-ERR [AUTH] Authentication failed.\r\n")},
                 ErrorCode::Login, Fault::TokenRequestRefused, u"(400)"_s);
    oauthFailing(u"challenge that is no JSON: refused token all the same"_s, tls,
                 {server("+OK ready\r\n"), client("CAPA\r\n"), server("+OK\r\nSASL XOAUTH2\r\n.\r\n"),
                  client("AUTH XOAUTH2 dXNlcj1qb2UBYXV0aD1CZWFyZXIgeWEyOS5UMGsBAQ==\r\n"),
                  server("+ not base64 at all\r\n"), client("\r\n"), server("+ again\r\n"), client("*\r\n"),
                  server("-ERR\r\n")},
                 ErrorCode::SignIn, Fault::TokenRefused);
}

void TestPop3Login::transcripts()
{
    QFETCH(QString, server);
    QFETCH(bool, tlsRequired);
    QFETCH(Remembered, remembered);
    QFETCH(Transcript, transcript);
    QFETCH(Step, step);
    QFETCH(ErrorCode, code);
    QFETCH(Fault, fault);
    QFETCH(bool, plainLogin);
    QFETCH(bool, sawTls);
    QFETCH(AuthMethod, method);
    QFETCH(QByteArray, secret);
    QFETCH(QString, saying);

    const Result<ServerAddress> address = ServerAddress::parse(server);
    QVERIFY(address.ok());
    CapabilityCache cache;
    const ServerAddress& a = address.value();
    if (!remembered.plainSide.isEmpty()) {
        cache.store({a.host(), a.port(), a.security(), false}, capabilities(remembered.plainSide));
    }
    if (!remembered.tlsSide.isEmpty()) {
        cache.store({a.host(), a.port(), a.security(), true}, capabilities(remembered.tlsSide));
    }
    Pop3Protocol protocol(a.security() == ServerAddress::Security::Tls);
    Pop3Login login(protocol, {a, "joe", secret, tlsRequired, method}, &cache);
    Action last = Action::None;
    for (qsizetype i = 0; i < transcript.size(); ++i) {
        const Line& line = transcript[i];
        switch (line.type) {
        case Line::Type::Server:
            protocol.feed(line.bytes);
            while (std::optional<Pop3Reply> reply = protocol.nextReply()) {
                QVERIFY(login.ownsReply(*reply));
                last = login.handle(*reply);
            }
            break;
        case Line::Type::Client:
            QCOMPARE(protocol.takeOutgoing(), line.bytes);
            break;
        case Line::Type::Handshake:
            QCOMPARE(last, Action::StartTls);
            QCOMPARE(protocol.state(), Pop3Protocol::State::StartTls);
            last = login.tlsEstablished();
            break;
        }
    }
    QCOMPARE(login.step(), step);
    if (step == Step::Failed) {
        QCOMPARE(last, Action::Failed);
        QCOMPARE(login.error().code, code);
        QCOMPARE(login.error().fault, fault);
        QVERIFY(!login.error().text.isEmpty());
        QVERIFY2(login.error().text.contains(saying), qPrintable(login.error().text));
        QVERIFY(!login.error().text.contains(QString::fromLatin1(secret)));
        // A failed login is no reason to trust the server's capabilities next time.
        QVERIFY(!cache.find({a.host(), a.port(), a.security(), protocol.isTls()}));
        return;
    }
    QVERIFY(last == Action::LoggedIn || last == Action::None);
    QCOMPARE(protocol.state(), Pop3Protocol::State::Transaction);
    QCOMPARE(login.plainLogin(), plainLogin);
    QCOMPARE(login.sawTls(), sawTls);
    // What CAPA said on the side the login ended on is remembered for the next session.
    QVERIFY(cache.find({a.host(), a.port(), a.security(), protocol.isTls()}));
}

void TestPop3Login::serverEchoesAuth_data()
{
    QTest::addColumn<AuthMethod>("method");
    QTest::addColumn<QByteArray>("secret");
    QTest::addColumn<QByteArray>("capa");
    QTest::addColumn<QByteArray>("refusal"); // the server's -ERR line, echoing what AUTH sent
    QTest::addColumn<QString>("shown");      // what the error keeps of it

    const QByteArray CAPA_SASL_PLAIN = "+OK\r\nUSER\r\nSASL PLAIN\r\n.\r\n";
    const QByteArray plain = "AGpvZQBzM2NyZXQtaGVzbG8="; // "\0joe\0s3cret-heslo"
    QTest::newRow("PLAIN echoed whole") << AuthMethod::Password << QByteArray("s3cret-heslo") << CAPA_SASL_PLAIN
                                        << "-ERR [AUTH] Invalid login: " + plain + "\r\n"
                                        << u"[AUTH] Invalid login: ***"_s;
    QTest::newRow("PLAIN echoed cut short") << AuthMethod::Password << QByteArray("s3cret-heslo") << CAPA_SASL_PLAIN
                                            << QByteArray("-ERR bad line AGpvZQBzM2Nye...\r\n") << u"bad line ***..."_s;
    QTest::newRow("a token echoed in parts")
        << AuthMethod::OAuth2 << QByteArray("ya29.T0k") << QByteArray("+OK\r\nSASL XOAUTH2\r\n.\r\n")
        << QByteArray("-ERR dXNlcj1qb2UBYXV0 aD1CZWFyZXIgeWEyOS5UMGsBAQ== rejected\r\n") << u"*** *** rejected"_s;
    QTest::newRow("short words of the server stay")
        << AuthMethod::Password << QByteArray("s3cret-heslo") << CAPA_SASL_PLAIN << QByteArray("-ERR AGpv is bad\r\n")
        << u"AGpv is bad"_s;
}

// A server may repeat what AUTH sent; its words reach the user without the credentials, also cut or in base64.
void TestPop3Login::serverEchoesAuth()
{
    QFETCH(AuthMethod, method);
    QFETCH(QByteArray, secret);
    QFETCH(QByteArray, capa);
    QFETCH(QByteArray, refusal);
    QFETCH(QString, shown);

    const Result<ServerAddress> address = ServerAddress::parse(u"pop3s://mail.example.cz"_s);
    QVERIFY(address.ok());
    Pop3Protocol protocol(true);
    Pop3Login login(protocol, {address.value(), "joe", secret, false, method});
    Action last = Action::None;
    for (const QByteArray& bytes : {QByteArray("+OK ready\r\n"), capa, refusal}) {
        protocol.feed(bytes);
        while (std::optional<Pop3Reply> reply = protocol.nextReply()) {
            last = login.handle(*reply);
        }
        (void)protocol.takeOutgoing();
    }
    QCOMPARE(last, Action::Failed);
    QCOMPARE(login.error().serverText, shown);
}

QTEST_APPLESS_MAIN(TestPop3Login)
#include "tst_pop3login.moc"
