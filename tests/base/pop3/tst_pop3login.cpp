// The login dialogue without a socket: server lines in, the exact client lines out.
#include "Pop3Transcript.h"
#include "base/pop3/CapabilityCache.h"
#include "base/pop3/Pop3Login.h"

#include <QTest>

using namespace posterak::pop3;
using namespace posterak::testing;
using namespace Qt::StringLiterals;
using Action = Pop3Login::Action;
using Step = Pop3Login::Step;

namespace {

// The test's own step: the TLS handshake the login asked for (after STLS) completes.
constexpr int HANDSHAKE = 1;

// Stands for the completed TLS handshake. transcripts() checks that the login last asked for
// StartTls and that the protocol waits in the StartTls state before calling tlsEstablished().
TranscriptStep handshake()
{
    return event(HANDSHAKE);
}

// What the cache remembers of the server before the login, as CAPA lines; empty: nothing.
struct Remembered
{
    // CAPA body lines as seen without TLS, stored in the cache under the key whose last field is
    // false.
    QByteArray plainSide;
    // The TLS side's lines, stored under the key whose last field is true.
    QByteArray tlsSide;
};

// Offers USER and UIDL but neither STLS nor PIPELINING, so a login after it goes lock-step, with
// PASS written only after USER's +OK.
const QByteArray CAPA_PLAIN = "+OK\r\nUSER\r\nUIDL\r\n.\r\n";
// Offering STLS makes a host-form account upgrade before any credential leaves.
const QByteArray CAPA_STLS = "+OK\r\nUSER\r\nSTLS\r\n.\r\n";
// With PIPELINING the login writes USER and PASS together, and the server's two +OKs can arrive in
// one read.
const QByteArray CAPA_PIPELINING = "+OK\r\nUSER\r\nPIPELINING\r\n.\r\n";
// UTF8 in the list makes the login send UTF8 after its +OK, and the result of that reply does not
// change the outcome.
const QByteArray CAPA_UTF8 = "+OK\r\nUSER\r\nUTF8 USER\r\n.\r\n";
// A greeting timestamp. On a clear connection without STLS its presence makes the login use APOP,
// whose expected line the rows build with Pop3Protocol::apopDigest.
const QByteArray APOP_STAMP = "<1896.697170952@dbc.mtview.ca.us>";

} // namespace

// Lets Remembered travel through a QTest data column.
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
    QTest::addColumn<AuthMethod>("method");
    QTest::addColumn<QByteArray>("secret"); // the password, or the OAuth2 access token
    QTest::addColumn<bool>("probe");        // only a look at the certificate
    QTest::addColumn<Transcript>("transcript");
    QTest::addColumn<Step>("step"); // where the login ends
    QTest::addColumn<bool>("plainLogin");
    // Expected sawTls(): true when the login ended inside TLS, whether from the first byte or
    // after STLS.
    QTest::addColumn<bool>("sawTls");
    QTest::addColumn<ErrorCode>("code"); // when it failed
    // The reason below the error code. None where the code alone tells it.
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<QString>("text");        // the failure's words
    QTest::addColumn<QString>("serverWords"); // the server's own words in the failure

    const QString host = u"mail.example.cz"_s;
    const QString plain = u"pop3://mail.example.cz"_s;
    const QString tls = u"pop3s://mail.example.cz"_s;
    const Remembered none;
    // Success rows log in with a password, the secret "secret" and no probe. Their code, fault and
    // texts are never compared, because the step is Done.
    const auto ok = [](const QString& name, const QString& serverText, bool required, const Remembered& memory,
                       const Transcript& transcript, bool plainLogin, bool sawTls) {
        QTest::newRow(qPrintable(name)) << serverText << required << memory << AuthMethod::Password
                                        << QByteArray("secret") << false << transcript << Step::Done << plainLogin
                                        << sawTls << ErrorCode::Protocol << Fault::None << QString() << QString();
    };
    // Failure rows expect plainLogin and sawTls false, but those are not compared once the step is
    // Failed. said defaults to empty for failures that carry no server words.
    const auto failing = [](const QString& name, const QString& serverText, bool required, const Remembered& memory,
                            const Transcript& transcript, ErrorCode code, Fault fault, const QString& text,
                            const QString& said = {}) {
        QTest::newRow(qPrintable(name)) << serverText << required << memory << AuthMethod::Password
                                        << QByteArray("secret") << false << transcript << Step::Failed << false << false
                                        << code << fault << text << said;
    };
    // An OAuth2 login always ends inside TLS.
    const auto oauth = [](const QString& name, const QString& serverText, const QByteArray& token,
                          const Transcript& transcript) {
        // OAuth2 rows start with nothing remembered and tlsRequired false, and a success expects
        // sawTls true and plainLogin false.
        QTest::newRow(qPrintable(name)) << serverText << false << Remembered{} << AuthMethod::OAuth2 << token << false
                                        << transcript << Step::Done << false << true << ErrorCode::Protocol
                                        << Fault::None << QString() << QString();
    };
    // The expected AUTH lines in the failing rows are built from this token, so the two must
    // change together.
    const auto oauthFailing = [](const QString& name, const QString& serverText, const Transcript& transcript,
                                 ErrorCode code, Fault fault, const QString& text, const QString& said = {}) {
        QTest::newRow(qPrintable(name)) << serverText << false << Remembered{} << AuthMethod::OAuth2
                                        << QByteArray("ya29.T0k") << false << transcript << Step::Failed << false
                                        << false << code << fault << text << said;
    };
    // Probe rows carry an empty secret and always expect a Tls error. They check that no
    // credential line follows CAPA when there is no TLS to look at.
    const auto probeFailing = [](const QString& name, const QString& serverText, const Transcript& transcript,
                                 Fault fault, const QString& text) {
        QTest::newRow(qPrintable(name)) << serverText << false << Remembered{} << AuthMethod::Password << QByteArray()
                                        << true << transcript << Step::Failed << false << false << ErrorCode::Tls
                                        << fault << text << QString();
    };

    // A host-form account without STLS and with no timestamp in the greeting: each of USER and
    // PASS waits for its +OK, and plainLogin is true.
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
    // With PIPELINING remembered on the TLS side, CAPA's reply need not be awaited. CAPA, USER and
    // PASS leave in one write, and the three replies come in one read.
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
    // tlsRequired only matters when STLS disappears; while STLS is offered the login upgrades as
    // usual.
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
    // A host-form account that finds no STLS falls back to APOP when the greeting carries a
    // timestamp, so the password itself is not written.
    ok(u"host form, no STLS offered, greeting with a timestamp: APOP"_s, host, false, none,
       {server("+OK ready " + APOP_STAMP + "\r\n"), client("CAPA\r\n"), server(CAPA_PLAIN),
        client("APOP joe " + Pop3Protocol::apopDigest(APOP_STAMP, "secret") + "\r\n"), server("+OK\r\n")},
       true, false);
    // A -ERR to CAPA leaves no STLS to take, so the login continues with USER and PASS in the
    // clear.
    ok(u"CAPA refused, no STLS offered: USER and PASS in the clear"_s, host, false, none,
       {server("+OK ready\r\n"), client("CAPA\r\n"), server("-ERR what?\r\n"), client("USER joe\r\n"),
        server("+OK\r\n"), client("PASS secret\r\n"), server("+OK\r\n")},
       true, false);

    // An attacker deleted STLS from CAPA: not a byte of the login leaves.
    failing(u"server once seen with TLS no longer offers STLS"_s, host, true, none,
            {server("+OK ready " + APOP_STAMP + "\r\n"), client("CAPA\r\n"), server(CAPA_PLAIN), client("")},
            ErrorCode::Tls, Fault::PlainLoginRefused,
            u"Zabezpečené spojení (TLS) selhalo: server dříve nabízel šifrované spojení, teď ho nenabízí; heslo "
            "nebylo odesláno, spojení může někdo podvrhnout"_s);
    // STLS answered -ERR fails the login with Tls and StlsRefused, keeping "not now" as the
    // server's words, and nothing follows.
    failing(u"STLS refused"_s, host, false, none,
            {server("+OK ready\r\n"), client("CAPA\r\n"), server(CAPA_STLS), client("STLS\r\n"),
             server("-ERR not now\r\n"), client("")},
            ErrorCode::Tls, Fault::StlsRefused, u"Zabezpečené spojení (TLS) selhalo: server odmítl STLS"_s,
            u"not now"_s);
    // A -ERR greeting ends the login before CAPA, with the Connect code.
    failing(u"greeting -ERR"_s, host, false, none, {server("-ERR too busy\r\n"), client("")}, ErrorCode::Connect,
            Fault::GreetingRefused, u"Nelze se připojit k serveru: server spojení odmítl"_s, u"too busy"_s);
    // An [AUTH] refusal of PASS maps to Login, with the server's words kept whole.
    failing(u"password refused"_s, host, false, none,
            {server("+OK ready\r\n"), client("CAPA\r\n"), server(CAPA_PLAIN), client("USER joe\r\n"), server("+OK\r\n"),
             client("PASS secret\r\n"), server("-ERR [AUTH] no\r\n"), client("")},
            ErrorCode::Login, Fault::None, u"Server odmítl přihlášení"_s, u"[AUTH] no"_s);
    // A server may echo what it was sent.
    failing(u"password refused and echoed: the password left out"_s, host, false, none,
            {server("+OK ready\r\n"), client("CAPA\r\n"), server(CAPA_PLAIN), client("USER joe\r\n"), server("+OK\r\n"),
             client("PASS secret\r\n"), server("-ERR [AUTH] bad password secret\r\n"), client("")},
            ErrorCode::Login, Fault::None, u"Server odmítl přihlášení"_s, u"[AUTH] bad password ***"_s);
    // RFC 2449 section 8.1: IN-USE and LOGIN-DELAY say the mailbox is busy; a temporary failure (RFC 3206) is
    // still a refused login.
    failing(u"SYS/TEMP: a refused login, the server's words kept"_s, host, false, none,
            {server("+OK ready\r\n"), client("CAPA\r\n"), server(CAPA_PLAIN), client("USER joe\r\n"), server("+OK\r\n"),
             client("PASS secret\r\n"), server("-ERR [SYS/TEMP] try later\r\n"), client("")},
            ErrorCode::Login, Fault::None, u"Server odmítl přihlášení"_s, u"[SYS/TEMP] try later"_s);
    // LOGIN-DELAY maps to Locked, like IN-USE below, rather than Login.
    failing(u"login delay"_s, host, false, none,
            {server("+OK ready\r\n"), client("CAPA\r\n"), server(CAPA_PLAIN), client("USER joe\r\n"), server("+OK\r\n"),
             client("PASS secret\r\n"), server("-ERR [LOGIN-DELAY] wait\r\n"), client("")},
            ErrorCode::Locked, Fault::None, u"Schránka je právě používána"_s, u"[LOGIN-DELAY] wait"_s);
    // A -ERR to USER stops the login before PASS goes out.
    failing(u"user refused, PASS not sent"_s, host, false, none,
            {server("+OK ready\r\n"), client("CAPA\r\n"), server(CAPA_PLAIN), client("USER joe\r\n"),
             server("-ERR no such user\r\n"), client("")},
            ErrorCode::Login, Fault::None, u"Server odmítl přihlášení"_s, u"no such user"_s);
    // With PIPELINING the first +OK answers USER and the -ERR answers PASS, and the IN-USE code in
    // it maps to Locked.
    failing(u"mailbox locked"_s, tls, false, none,
            {server("+OK ready\r\n"), client("CAPA\r\n"), server(CAPA_PIPELINING),
             client("USER joe\r\nPASS secret\r\n"),
             server("+OK\r\n-ERR [IN-USE] Mailbox locked by another session\r\n")},
            ErrorCode::Locked, Fault::None, u"Schránka je právě používána"_s,
            u"[IN-USE] Mailbox locked by another session"_s);

    // SASL (RFC 5034): PLAIN for a password inside TLS only, in one round trip with its initial response.
    const QByteArray CAPA_SASL_PLAIN = "+OK\r\nUSER\r\nSASL PLAIN\r\n.\r\n";
    // Inside TLS with SASL PLAIN listed, the credentials go in one AUTH PLAIN line with the
    // initial response instead of USER and PASS.
    ok(u"SASL PLAIN listed inside TLS: AUTH PLAIN with the initial response"_s, tls, false, none,
       {server("+OK ready\r\n"), client("CAPA\r\n"), server(CAPA_SASL_PLAIN), client("AUTH PLAIN AGpvZQBzZWNyZXQ=\r\n"),
        server("+OK\r\n")},
       false, true);
    // Without TLS the SASL PLAIN entry is not used, and USER then PASS go out in lock-step.
    ok(u"SASL PLAIN listed on a plain connection: USER and PASS, never PLAIN"_s, plain, false, none,
       {server("+OK ready\r\n"), client("CAPA\r\n"), server(CAPA_SASL_PLAIN), client("USER joe\r\n"), server("+OK\r\n"),
        client("PASS secret\r\n"), server("+OK\r\n")},
       true, false);
    // The TLS side remembers PIPELINING and SASL PLAIN, so CAPA and AUTH PLAIN share one write
    // before any reply.
    ok(u"remembered PIPELINING: CAPA and AUTH PLAIN in one write"_s, tls, false,
       {{}, "USER\r\nPIPELINING\r\nSASL PLAIN"},
       {server("+OK ready\r\n"), client("CAPA\r\nAUTH PLAIN AGpvZQBzZWNyZXQ=\r\n"),
        server("+OK\r\nSASL PLAIN\r\nPIPELINING\r\n.\r\n+OK\r\n"), client("")},
       false, true);
    // A refused AUTH PLAIN maps to Login, like a refused PASS.
    failing(u"AUTH PLAIN refused"_s, tls, false, none,
            {server("+OK ready\r\n"), client("CAPA\r\n"), server(CAPA_SASL_PLAIN),
             client("AUTH PLAIN AGpvZQBzZWNyZXQ=\r\n"), server("-ERR [AUTH] Authentication failed.\r\n"), client("")},
            ErrorCode::Login, Fault::None, u"Server odmítl přihlášení"_s, u"[AUTH] Authentication failed."_s);

    // OAuth2 bearer tokens: OAUTHBEARER before XOAUTH2; the initial response only within 255 octets.
    const QByteArray longToken(300, 'L');
    // With PLAIN and XOAUTH2 listed, XOAUTH2 is chosen for the token, and a short token fits the
    // initial response.
    oauth(u"XOAUTH2 with a short token: initial response"_s, tls, "ya29.T0k",
          {server("+OK ready\r\n"), client("CAPA\r\n"), server("+OK\r\nSASL PLAIN XOAUTH2\r\n.\r\n"),
           client("AUTH XOAUTH2 dXNlcj1qb2UBYXV0aD1CZWFyZXIgeWEyOS5UMGsBAQ==\r\n"), server("+OK\r\n")});
    // The 300-byte token pushes the response past the 255-octet limit above. AUTH XOAUTH2 goes
    // alone, the server's empty challenge follows, and the encoded response is sent on its own
    // line.
    oauth(u"XOAUTH2 with a long token: the token on its own line after the challenge"_s, tls, longToken,
          {server("+OK ready\r\n"), client("CAPA\r\n"), server("+OK\r\nSASL XOAUTH2\r\n.\r\n"),
           client("AUTH XOAUTH2\r\n"), server("+ \r\n"),
           client("dXNlcj1qb2UBYXV0aD1CZWFyZXIgTExMTExMTExMTExMTExMTExMTExMTExMTExMTExMTExMTExMTExMTExMTExMTExMTExMTExM"
                  "TExMTExMTExMTExMTExMTExMTExMTExMTExMTExMTExMTExMTExMTExMTExMTExMTExMTExMTExMTExMTExMTExMTExMTExMTExM"
                  "TExMTExMTExMTExMTExMTExMTExMTExMTExMTExMTExMTExMTExMTExMTExMTExMTExMTExMTExMTExMTExMTExMTExMTExMTExM"
                  "TExMTExMTExMTExMTExMTExMTExMTExMTExMTExMTExMTExMTExMTExMTExMTExMTExMTExMTExMTExMTExMTExMTExMTExMTExM"
                  "TExMTExMTExMTExMTExMTExMTExMAQE=\r\n"),
           server("+OK\r\n")});
    // When both are listed OAUTHBEARER wins, although the SASL line names XOAUTH2 first.
    oauth(u"OAUTHBEARER listed: preferred to XOAUTH2"_s, tls, "ya29.T0k",
          {server("+OK ready\r\n"), client("CAPA\r\n"), server("+OK\r\nSASL XOAUTH2 OAUTHBEARER\r\n.\r\n"),
           client("AUTH OAUTHBEARER "
                  "bixhPWpvZSwBaG9zdD1tYWlsLmV4YW1wbGUuY3oBcG9ydD05OTUBYXV0aD1CZWFyZXIgeWEyOS5UMGsBAQ==\r\n"),
           server("+OK\r\n")});
    // A CAPA without any SASL line still leads to XOAUTH2. Only a SASL list that names no OAuth2
    // mechanism fails, as in a row below.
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
    // Shared by both rows where the token can find no TLS.
    const QString tokenNeedsTls =
        u"Zabezpečené spojení (TLS) selhalo: přihlášení přes Google nebo Microsoft vyžaduje šifrované spojení (TLS)"_s;
    oauthFailing(u"plain server: the token stays home"_s, plain,
                 {server("+OK ready\r\n"), client("CAPA\r\n"), server("+OK\r\nSASL XOAUTH2\r\n.\r\n"), client("")},
                 ErrorCode::Tls, Fault::TokenNeedsTls, tokenNeedsTls);
    oauthFailing(u"no STLS offered: the token stays home"_s, host,
                 {server("+OK ready\r\n"), client("CAPA\r\n"), server("+OK\r\nSASL XOAUTH2\r\n.\r\n"), client("")},
                 ErrorCode::Tls, Fault::TokenNeedsTls, tokenNeedsTls);
    // A SASL list with neither XOAUTH2 nor OAUTHBEARER fails as Login with NoOAuthMechanism, even
    // inside TLS.
    oauthFailing(u"SASL list without an OAuth2 mechanism"_s, tls,
                 {server("+OK ready\r\n"), client("CAPA\r\n"), server(CAPA_SASL_PLAIN), client("")}, ErrorCode::Login,
                 Fault::NoOAuthMechanism, u"Server odmítl přihlášení: server nenabízí přihlášení přes OAuth2"_s);
    // The error challenge is answered as each mechanism wants, then -ERR ends the exchange.
    oauthFailing(u"XOAUTH2 token refused: error JSON, empty response"_s, tls,
                 {server("+OK ready\r\n"), client("CAPA\r\n"), server("+OK\r\nSASL XOAUTH2\r\n.\r\n"),
                  client("AUTH XOAUTH2 dXNlcj1qb2UBYXV0aD1CZWFyZXIgeWEyOS5UMGsBAQ==\r\n"),
                  server("+ eyJzdGF0dXMiOiI0MDEiLCJzY2hlbWVzIjoiYmVhcmVyIn0=\r\n"), client("\r\n"),
                  server("-ERR [AUTH] Authentication failed.\r\n"), client("")},
                 ErrorCode::SignIn, Fault::TokenRefused,
                 u"Přihlaste se znovu: server nepřijal přístupový token (vypršel nebo byl odvolán); v okně Účty zvolte "
                 "Přihlásit…"_s,
                 u"[AUTH] Authentication failed."_s);
    // Unlike XOAUTH2, OAUTHBEARER answers the error challenge with a non-empty line, and this
    // challenge leads to SignIn with TokenScope rather than TokenRefused.
    oauthFailing(
        u"OAUTHBEARER scope refused: answered with 0x01"_s, tls,
        {server("+OK ready\r\n"), client("CAPA\r\n"), server("+OK\r\nSASL OAUTHBEARER\r\n.\r\n"),
         client("AUTH OAUTHBEARER "
                "bixhPWpvZSwBaG9zdD1tYWlsLmV4YW1wbGUuY3oBcG9ydD05OTUBYXV0aD1CZWFyZXIgeWEyOS5UMGsBAQ==\r\n"),
         server("+ eyJzdGF0dXMiOiJpbnN1ZmZpY2llbnRfc2NvcGUiLCJzY29wZSI6Imh0dHBzOi8vbWFpbC5nb29nbGUuY29tLyJ9\r\n"),
         client("AQ==\r\n"), server("-ERR [AUTH] Authentication failed.\r\n")},
        ErrorCode::SignIn, Fault::TokenScope,
        u"Přihlaste se znovu: přístup nezahrnuje poštu POP3; v okně Účty zvolte Přihlásit… a povolte přístup k poště"_s,
        u"[AUTH] Authentication failed."_s);
    // A challenge outside the refused-token and scope cases leads to Login with
    // TokenRequestRefused, and the text carries its status, 400 here.
    oauthFailing(
        u"other OAuth2 error: its status in the text"_s, tls,
        {server("+OK ready\r\n"), client("CAPA\r\n"), server("+OK\r\nSASL XOAUTH2\r\n.\r\n"),
         client("AUTH XOAUTH2 dXNlcj1qb2UBYXV0aD1CZWFyZXIgeWEyOS5UMGsBAQ==\r\n"),
         server("+ eyJzdGF0dXMiOiI0MDAifQ==\r\n"), client("\r\n"), server("-ERR [AUTH] Authentication failed.\r\n")},
        ErrorCode::Login, Fault::TokenRequestRefused,
        u"Server odmítl přihlášení: server odmítl přihlášení přes OAuth2 (400)"_s, u"[AUTH] Authentication failed."_s);
    // An undecodable challenge still counts as a refused token. A second challenge is answered
    // with "*", and the bare -ERR leaves serverWords empty.
    oauthFailing(u"challenge that is no JSON: refused token all the same"_s, tls,
                 {server("+OK ready\r\n"), client("CAPA\r\n"), server("+OK\r\nSASL XOAUTH2\r\n.\r\n"),
                  client("AUTH XOAUTH2 dXNlcj1qb2UBYXV0aD1CZWFyZXIgeWEyOS5UMGsBAQ==\r\n"),
                  server("+ not base64 at all\r\n"), client("\r\n"), server("+ again\r\n"), client("*\r\n"),
                  server("-ERR\r\n")},
                 ErrorCode::SignIn, Fault::TokenRefused,
                 u"Přihlaste se znovu: server nepřijal přístupový token (vypršel nebo byl odvolán); v okně Účty zvolte "
                 "Přihlásit…"_s);

    // Only a look at the certificate: where there is no TLS to look at, nothing of a login is sent.
    probeFailing(u"probe, no STLS offered"_s, host,
                 {server("+OK ready " + APOP_STAMP + "\r\n"), client("CAPA\r\n"), server(CAPA_PLAIN), client("")},
                 Fault::NoTlsOffered, u"Zabezpečené spojení (TLS) selhalo: server nenabízí zabezpečené spojení"_s);
    probeFailing(u"probe, pop3:// form"_s, plain,
                 {server("+OK ready " + APOP_STAMP + "\r\n"), client("CAPA\r\n"), server(CAPA_PLAIN), client("")},
                 Fault::PlainForm,
                 u"Zabezpečené spojení (TLS) selhalo: účet je nastaven na nešifrované spojení (pop3://)"_s);
}

void TestPop3Login::transcripts()
{
    QFETCH(QString, server);
    QFETCH(bool, tlsRequired);
    QFETCH(Remembered, remembered);
    QFETCH(AuthMethod, method);
    QFETCH(QByteArray, secret);
    QFETCH(bool, probe);
    QFETCH(Transcript, transcript);
    QFETCH(Step, step);
    QFETCH(bool, plainLogin);
    QFETCH(bool, sawTls);
    QFETCH(ErrorCode, code);
    QFETCH(Fault, fault);
    QFETCH(QString, text);
    QFETCH(QString, serverWords);

    // Every row's server text must parse, and this one address supplies host, port and security
    // for the cache keys.
    const Result<ServerAddress> address = ServerAddress::parse(server);
    QVERIFY(address.ok());
    const ServerAddress& a = address.value();
    // Each feeding gets its own cache, protocol and login, so what one run stores never reaches
    // the next.
    for (const Feeding feeding : EVERY_FEEDING) {
        CapabilityCache cache;
        // Only non-empty sides are stored, so with none the cache is empty and the login has to
        // wait for CAPA.
        if (!remembered.plainSide.isEmpty()) {
            cache.store({a.host(), a.port(), a.security(), false}, capabilitiesOf(remembered.plainSide));
        }
        if (!remembered.tlsSide.isEmpty()) {
            cache.store({a.host(), a.port(), a.security(), true}, capabilitiesOf(remembered.tlsSide));
        }
        Pop3Protocol protocol(a.security() == ServerAddress::Security::Tls);
        // The user is joe in every row, which is why the expected lines say USER joe.
        Pop3Login login(protocol, {a, "joe", secret, tlsRequired, method, probe}, &cache);
        Action last = Action::None;
        TranscriptDriver driver;
        driver.reply = [&](const Pop3Reply& reply) {
            // Every reply the protocol produces while the login runs must be one the login claims.
            QVERIFY(login.ownsReply(reply));
            // last keeps only the latest action, so the checks below judge the login by how it
            // ended.
            last = login.handle(reply);
        };
        driver.event = [&](int which) {
            QCOMPARE(which, HANDSHAKE);
            // A handshake is valid only right after the login asked for it and the protocol
            // switched to StartTls.
            QCOMPARE(last, Action::StartTls);
            QCOMPARE(protocol.state(), Pop3Protocol::State::StartTls);
            last = login.tlsEstablished();
        };
        const QString failure = play(protocol, transcript, feeding, driver);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));

        QCOMPARE(login.step(), step);
        if (step == Step::Failed) {
            QCOMPARE(last, Action::Failed);
            QCOMPARE(login.error().code, code);
            QCOMPARE(login.error().fault, fault);
            QCOMPARE(login.error().text, text);
            QCOMPARE(login.error().serverText, serverWords);
            // A failed login is no reason to trust the server's capabilities next time.
            QVERIFY(!cache.find({a.host(), a.port(), a.security(), protocol.isTls()}));
            // A failed login has no plainLogin, sawTls or session state to compare, so the rest is
            // skipped.
            continue;
        }
        // The final reply may be one the login handles without a new action, so None is accepted
        // beside LoggedIn.
        QVERIFY(last == Action::LoggedIn || last == Action::None);
        // A login that reached Done must have left the protocol in TRANSACTION.
        QCOMPARE(protocol.state(), Pop3Protocol::State::Transaction);
        QCOMPARE(login.plainLogin(), plainLogin);
        QCOMPARE(login.sawTls(), sawTls);
        // What CAPA said on the side the login ended on is remembered for the next session.
        QCOMPARE(cache.find({a.host(), a.port(), a.security(), protocol.isTls()}).has_value(),
                 protocol.capabilities().known);
    }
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
    // The whole base64 PLAIN response echoed back becomes ***, and the rest of the line is kept.
    QTest::newRow("PLAIN echoed whole") << AuthMethod::Password << QByteArray("s3cret-heslo") << CAPA_SASL_PLAIN
                                        << "-ERR [AUTH] Invalid login: " + plain + "\r\n"
                                        << u"[AUTH] Invalid login: ***"_s;
    // A cut-off start of the response followed by dots is masked as well, and the dots remain.
    QTest::newRow("PLAIN echoed cut short") << AuthMethod::Password << QByteArray("s3cret-heslo") << CAPA_SASL_PLAIN
                                            << QByteArray("-ERR bad line AGpvZQBzM2NyZX...\r\n") << u"bad line ***..."_s;
    // The XOAUTH2 response split at a space is masked piece by piece, giving two *** marks.
    QTest::newRow("a token echoed in parts")
        << AuthMethod::OAuth2 << QByteArray("ya29.T0k") << QByteArray("+OK\r\nSASL XOAUTH2\r\n.\r\n")
        << QByteArray("-ERR dXNlcj1qb2UBYXV0 aD1CZWFyZXIgeWEyOS5UMGsBAQ== rejected\r\n") << u"*** *** rejected"_s;
    // A four-character fragment of the response is left as the server wrote it.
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
    // Built without a cache and without the probe field.
    Pop3Login login(protocol, {address.value(), "joe", secret, false, method});
    Action last = Action::None;
    // Greeting, CAPA and refusal are fed one at a time. Every reply ready after each is handed to
    // the login, and whatever it wants to write is discarded, since only the final error is
    // checked.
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
