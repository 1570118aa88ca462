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

    const QString host = u"mail.example.cz"_s;
    const QString plain = u"pop3://mail.example.cz"_s;
    const QString tls = u"pop3s://mail.example.cz"_s;
    const Remembered none;
    const auto ok = [](const QString& name, const QString& serverText, bool required, const Remembered& memory,
                       const Transcript& transcript, bool plainLogin, bool sawTls) {
        QTest::newRow(qPrintable(name)) << serverText << required << memory << transcript << Step::Done
                                        << ErrorCode::Protocol << Fault::None << plainLogin << sawTls;
    };
    const auto failing = [](const QString& name, const QString& serverText, bool required, const Remembered& memory,
                            const Transcript& transcript, ErrorCode code, Fault fault) {
        QTest::newRow(qPrintable(name)) << serverText << required << memory << transcript << Step::Failed << code
                                        << fault << false << false;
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
    Pop3Login login(protocol, {a, "joe", "secret", tlsRequired}, &cache);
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

QTEST_APPLESS_MAIN(TestPop3Login)
#include "tst_pop3login.moc"
