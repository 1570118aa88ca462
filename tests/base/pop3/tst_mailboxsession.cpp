/*
 * Runs MailboxSession against a scripted fake POP3 server. Each test builds a script of the client
 * lines the server waits for and the replies it sends, then starts listening. It then runs one
 * operation (count, list or deleteMessages) and waits for the matching finished signal through
 * waitForResult. The checks compare the Result's value or its Error code, fault and text with the
 * data row, require an empty server mismatch, and inspect what the server received, such as that
 * no USER or PASS left after a refused certificate. Sessions share state through a
 * CapabilityCache, CertificatePins and TlsMemory, passed in SessionOptions or through
 * setCapabilityCache.
 */
#include "FakePop3Server.h"
#include "Pop3Transcript.h"
#include "ResultCheck.h"
#include "SessionWait.h"
#include "TestFiles.h"
#include "base/pop3/CapabilityCache.h"
#include "base/pop3/Pop3Protocol.h"
#include "base/trust/CertificatePins.h"
#include "base/trust/TlsMemory.h"
#include "engine/pop3/MailboxSession.h"

#include <QDir>
#include <QElapsedTimer>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

using namespace posterak::pop3;
using namespace posterak::trust;
using namespace Qt::StringLiterals;
using posterak::test::FakePop3Server;
using posterak::testing::waitForResult;
// Registers Fault with the meta-type system so that QTest::addColumn<Fault> and QFETCH can carry
// it in data rows.
Q_DECLARE_METATYPE(posterak::pop3::Fault)

namespace {

// Per-wait time-out in ms for the sessions built from fastOptions. Scripts delay by fractions of
// it (TIMEOUT_MS / 2 is 200 ms, TIMEOUT_MS / 4 is 100 ms) so that each step stays inside one wait
// while a whole run can still pass a larger limit.
constexpr int TIMEOUT_MS = 400;
const QString PASSWORD = u"tajne-heslo-42"_s;

using Script = std::function<void(FakePop3Server&)>;

// Multi-line CAPA reply that offers neither STLS nor PIPELINING, so the session logs in over the
// plain connection and sends commands one at a time.
const QByteArray CAPA = "+OK\r\nUSER\r\nUIDL\r\nTOP\r\n.\r\n";
// The same capability list plus PIPELINING, which lets the session send several commands before
// reading their replies.
const QByteArray CAPA_PIPELINING = "+OK\r\nUSER\r\nUIDL\r\nTOP\r\nPIPELINING\r\n.\r\n";

// Appends the greeting, the CAPA exchange and the USER/PASS login to a script and returns the
// server, so callers chain the mailbox commands onto it; capa chooses which capability list the
// server advertises.
FakePop3Server& login(FakePop3Server& server, const QByteArray& capa = CAPA)
{
    return server.send("+OK ready\r\n")
        .expect("CAPA")
        .send(capa)
        .expect("USER joe")
        .send("+OK\r\n")
        .expect("PASS " + PASSWORD.toUtf8())
        .send("+OK logged in\r\n");
}

// Account for the fake server: its own address() with user joe and PASSWORD, the pair login()
// waits for.
Credentials credentials(const FakePop3Server& server)
{
    return {server.address(), u"joe"_s, PASSWORD};
}

// Short per-wait time-out and a 2000 ms limit for the whole session, so failing scripts end
// quickly; failures() bounds its elapsed time by this deadline plus 2000 ms.
SessionOptions fastOptions()
{
    SessionOptions options;
    options.timeoutMs = TIMEOUT_MS;
    options.sessionDeadlineMs = 2000;
    return options;
}

// Builds a multi-line reply of the form TOP answers with: +OK, From, Subject and a fixed Date
// header, the empty line ending the headers, and the terminating dot.
QByteArray header(const QByteArray& from, const QByteArray& subject)
{
    return "+OK\r\nFrom: " + from + "\r\nSubject: " + subject + "\r\nDate: Mon, 1 Jan 2024 10:00:00 +0100\r\n\r\n.\r\n";
}

// Fails the calling test if the password shows up in the user-facing text or in the server's words
// kept in the error.
void noSecretIn(const Error& error)
{
    QVERIFY2(!error.text.contains(PASSWORD) && !error.serverText.contains(PASSWORD), qPrintable(error.text));
}

using DeletedList = QList<std::pair<int, int>>;      // requested number, number used on the server
using FailedList = QList<std::pair<int, ErrorCode>>; // requested number, why

} // namespace

// Registered so that data rows can hold Script callables and lists of MessageRef.
Q_DECLARE_METATYPE(Script)
Q_DECLARE_METATYPE(MessageRef)

class TestMailboxSession : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Each slot ending in _data fills the rows QtTest runs the slot of the same name with;
    // abortAndLifetime and tlsMemoryNotWritten take no rows.
    void countTranscripts_data();
    void countTranscripts();
    void failures_data();
    void failures();
    void listPipelinesHeaders_data();
    void listPipelinesHeaders();
    void deletion_data();
    void deletion();
    void tls_data();
    void tls();
    void pinnedCertificates_data();
    void pinnedCertificates();
    void capabilityCache_data();
    void capabilityCache();
    void abortAndLifetime();
    void goodbye_data();
    void goodbye();
    void timeLimits_data();
    void timeLimits();
    void downgrade_data();
    void downgrade();
    void tlsMemoryNotWritten();
};

// One row: STAT reports 5 messages, and the server closes on QUIT without an answer; the expected
// count is still 5.
void TestMailboxSession::countTranscripts_data()
{
    QTest::addColumn<Script>("script");
    QTest::addColumn<int>("count");

    QTest::newRow("server closes without answering QUIT")
        << Script([](FakePop3Server& s) { login(s).expect("STAT").send("+OK 5 50\r\n").expect("QUIT").close(); }) << 5;
}

// Runs count against the row's script and requires success with the row's number, an empty
// mismatch, and a session no longer busy once countFinished has arrived.
void TestMailboxSession::countTranscripts()
{
    QFETCH(Script, script);
    QFETCH(int, count);

    FakePop3Server server;
    script(server);
    QVERIFY(server.listen());
    MailboxSession session;
    session.setOptions(fastOptions());
    // waitForResult runs the lambda that starts the operation and catches the Result carried by
    // countFinished; the next line checks that one was caught before it is used.
    const auto result =
        waitForResult(session, &MailboxSession::countFinished, [&] { session.count(credentials(server)); });
    QVERIFY(result);
    // The message is built only for a failed result, the case where error() applies.
    QVERIFY2(result->ok(), qPrintable(result->ok() ? QString() : result->error().text));
    QCOMPARE(result->value(), count);
    QVERIFY2(server.mismatch().isEmpty(), qPrintable(server.mismatch()));
    QVERIFY(!session.isBusy());
}

// Each row is a server that misbehaves in one way and the ErrorCode the count must end with. The
// serverText column is empty in every row, and QString::contains of an empty string is always
// true.
void TestMailboxSession::failures_data()
{
    QTest::addColumn<Script>("script");
    QTest::addColumn<ErrorCode>("code");
    QTest::addColumn<QString>("serverText"); // a part of the server's words the error must keep

    // The server accepts and says nothing, so the first wait, for the greeting, runs out.
    QTest::newRow("no greeting") << Script([](FakePop3Server& s) { s.stall(); }) << ErrorCode::Timeout << QString();
    // An SSH banner is neither +OK nor -ERR, which the row expects as a protocol error although
    // the server then stalls.
    QTest::newRow("not a POP3 server") << Script([](FakePop3Server& s) { s.send("SSH-2.0-OpenSSH\r\n").stall(); })
                                       << ErrorCode::Protocol << QString();
    // The connection closes while the session waits for the reply to CAPA.
    QTest::newRow("closed after the greeting")
        << Script([](FakePop3Server& s) { s.send("+OK ready\r\n").expect("CAPA").close(); }) << ErrorCode::Protocol
        << QString();
    // The multi-line reply stops inside the line "TO", before its terminating dot, and the
    // connection closes.
    QTest::newRow("cut in the middle of a multi-line reply")
        << Script([](FakePop3Server& s) { s.send("+OK ready\r\n").expect("CAPA").send("+OK\r\nUSER\r\nTO").close(); })
        << ErrorCode::Protocol << QString();
    // 10 * 1024 * 1024 bytes with no line end: the row expects Protocol, not Timeout, so the
    // session has to stop reading an overlong line by itself.
    QTest::newRow("10 MB line without CR LF")
        << Script([](FakePop3Server& s) { s.send("+OK " + QByteArray(10 * 1024 * 1024, 'x')).stall(); })
        << ErrorCode::Protocol << QString();
    // sendForever keeps one multi-line reply growing without a dot; the row expects Protocol
    // rather than Timeout even though data keeps coming.
    QTest::newRow("a reply that never ends") << Script([](FakePop3Server& s) {
        s.send("+OK ready\r\n").expect("CAPA").send("+OK\r\n").sendForever("X-FOREVER\r\n");
    }) << ErrorCode::Protocol << QString();
    // Part of the CAPA reply arrives and then nothing, so the wait with no progress runs out
    // mid-reply.
    QTest::newRow("stalls in the middle of a reply")
        << Script([](FakePop3Server& s) { s.send("+OK ready\r\n").expect("CAPA").send("+OK\r\nUSER\r\n").stall(); })
        << ErrorCode::Timeout << QString();
    // Each line arrives 200 ms after the last, inside one time-out, so no single wait runs out;
    // 100 lines take about 20 s, far past the 2000 ms session deadline, which ends it with
    // Timeout.
    QTest::newRow("trickles past the deadline") << Script([](FakePop3Server& s) {
        s.send("+OK ready\r\n").expect("CAPA").send("+OK\r\n");
        for (int i = 0; i < 100; ++i) {
            s.send("X\r\n").delay(TIMEOUT_MS / 2);
        }
    }) << ErrorCode::Timeout << QString();
    // A man in the middle answers STLS and slips in a reply of his own before the handshake.
    QTest::newRow("bytes injected after STLS +OK") << Script([](FakePop3Server& s) {
        // The capability list offers STLS, so the session sends STLS before any login.
        s.send("+OK ready\r\n").expect("CAPA").send("+OK\r\nSTLS\r\nUSER\r\n.\r\n");
        // After "+OK begin TLS" the same write carries plaintext bytes shaped like a CAPA reply;
        // the row expects a TLS error, not a session that reads them as a reply.
        s.expect("STLS").send("+OK begin TLS\r\n+OK\r\nUSER\r\n.\r\n").stall();
    }) << ErrorCode::Tls << QString();
}

// Runs count against each misbehaving server and checks the failure: its code, a non-empty text,
// no password in it, a time within the session's own limits, and exactly one finished signal.
void TestMailboxSession::failures()
{
    QFETCH(Script, script);
    QFETCH(ErrorCode, code);
    QFETCH(QString, serverText);

    FakePop3Server server;
    script(server);
    QVERIFY(server.listen());
    MailboxSession session;
    session.setOptions(fastOptions());
    // Counts countFinished emissions so that a second, late signal would show after the short wait
    // below.
    int signals = 0;
    connect(&session, &MailboxSession::countFinished, this, [&] { ++signals; });
    QElapsedTimer clock;
    clock.start();
    const auto result =
        waitForResult(session, &MailboxSession::countFinished, [&] { session.count(credentials(server)); });
    QVERIFY(result);
    QVERIFY(!result->ok());
    QCOMPARE(result->error().code, code);
    QVERIFY(!result->error().text.isEmpty());
    QVERIFY2(result->error().serverText.contains(serverText), qPrintable(result->error().serverText));
    noSecretIn(result->error());
    // Bounded by the session's own limits, not by the test's.
    QVERIFY(clock.elapsed() < fastOptions().sessionDeadlineMs + 2000);
    // Leaves 50 ms for late timers or socket events to emit a duplicate signal before the count is
    // compared.
    QTest::qWait(50);
    QCOMPARE(signals, 1);
    QVERIFY(!session.isBusy());
}

void TestMailboxSession::listPipelinesHeaders_data()
{
    // Row "a few" fits in one pipeline window; the larger row needs TOP commands spread over many
    // windows.
    QTest::addColumn<int>("messages");

    QTest::newRow("a few") << 5;
    QTest::newRow("more than 32766") << 33000;
}

// With PIPELINING the server sees every TOP before it answers the first: a lock-step client would wait
// for TOP 1's reply and never finish this script.
void TestMailboxSession::listPipelinesHeaders()
{
    QFETCH(int, messages);

    FakePop3Server server;
    // Login advertises PIPELINING, then STAT reports the row's number of messages, each of 100
    // bytes in the LIST reply.
    login(server, CAPA_PIPELINING).expect("STAT").send("+OK " + QByteArray::number(messages) + " 100\r\n");
    // UIDL and LIST replies with one line per message, "i ui" and "i 100"; for message 3 the lines
    // are "3 u3" and "3 100".
    QByteArray uidl = "+OK\r\n";
    QByteArray sizes = "+OK\r\n";
    for (int i = 1; i <= messages; ++i) {
        uidl += QByteArray::number(i) + " u" + QByteArray::number(i) + "\r\n";
        sizes += QByteArray::number(i) + " 100\r\n";
    }
    // UIDL and LIST are both waited for before either is answered, so the session must have sent
    // them together.
    server.expect("UIDL").expect("LIST");
    // How many TOP commands fit in one PIPELINE_WINDOW, counted with the longest one of this test,
    // "TOP 33000 0\r\n", which is 13 bytes.
    const int inOneWindow = int(Pop3Protocol::PIPELINE_WINDOW / QByteArray("TOP 33000 0\r\n").size());
    // The server waits for TOP 1 up to TOP first before it answers anything: all 5 in the small
    // row, two fewer than one window's share in the large one.
    const int first = std::min(messages, inOneWindow - 2);
    for (int i = 1; i <= first; ++i) {
        server.expect("TOP " + QByteArray::number(i) + " 0");
    }
    // Only after those TOP commands have arrived does the server answer UIDL and LIST, then every
    // TOP in one write; a client that waited for each reply before the next command would stall
    // here.
    server.send(uidl + ".\r\n").send(sizes + ".\r\n");
    QByteArray replies;
    for (int i = 1; i <= messages; ++i) {
        replies += "+OK\r\nSubject: m" + QByteArray::number(i) + "\r\n\r\n.\r\n";
    }
    // skipTo lets the remaining TOP lines pass without matching each one, up to QUIT.
    server.send(replies).skipTo("QUIT").send("+OK\r\n");
    QVERIFY(server.listen());

    MailboxSession session;
    SessionOptions options = fastOptions();
    // The large row needs far more than the fast options allow: a 5000 ms per-wait time-out, a
    // session deadline of 0, and 120000 ms for waitForResult.
    options.timeoutMs = 5000;
    options.sessionDeadlineMs = 0;
    session.setOptions(options);
    const auto result = waitForResult(
        session, &MailboxSession::listFinished, [&] { session.list(credentials(server)); }, 120000);
    QVERIFY(result);
    QVERIFY2(result->ok(), qPrintable(result->ok() ? QString() : result->error().text));
    QVERIFY2(server.mismatch().isEmpty(), qPrintable(server.mismatch()));
    QCOMPARE(result->value().size(), messages);
    // The last entry checks that number, subject from TOP and uid from UIDL stay matched to the
    // same message at the end of a long listing.
    QCOMPARE(result->value().last().number, messages);
    QCOMPARE(result->value().last().subject, u"m"_s + QString::number(messages));
    QCOMPARE(result->value().last().uid, u"u"_s + QString::number(messages));
}

// One row: both DELE commands get +OK, but the connection is reset on QUIT. POP3 removes messages
// only when QUIT is answered, so neither is reported deleted and both fail with Protocol.
void TestMailboxSession::deletion_data()
{
    QTest::addColumn<QList<MessageRef>>("requested");
    QTest::addColumn<Script>("script");
    QTest::addColumn<DeletedList>("deleted");
    QTest::addColumn<FailedList>("failed");

    QTest::newRow("connection lost before QUIT's +OK")
        << QList<MessageRef>{{1, u"a"_s}, {2, u"b"_s}} << Script([](FakePop3Server& s) {
               login(s).expect("STAT").send("+OK 3 30\r\n");
               // Before each DELE the session asks UIDL for that number and gets the uid it was
               // given, "a" for 1 and "b" for 2.
               s.expect("UIDL 1").send("+OK 1 a\r\n").expect("UIDL 2").send("+OK 2 b\r\n").expect("DELE 1");
               s.send("+OK\r\n").expect("DELE 2").send("+OK\r\n");
               // reset drops the connection instead of answering QUIT.
               s.expect("QUIT").reset();
           })
        << DeletedList{} << FailedList{{1, ErrorCode::Protocol}, {2, ErrorCode::Protocol}};
}

// Runs deleteMessages with the requested references and compares the per-message outcome, as pairs
// of numbers and of number and code, with the row.
void TestMailboxSession::deletion()
{
    QFETCH(QList<MessageRef>, requested);
    QFETCH(Script, script);
    QFETCH(DeletedList, deleted);
    QFETCH(FailedList, failed);

    FakePop3Server server;
    script(server);
    QVERIFY(server.listen());
    MailboxSession session;
    session.setOptions(fastOptions());
    const auto result = waitForResult(session, &MailboxSession::deleteFinished,
                                      [&] { session.deleteMessages(credentials(server), requested); });
    QVERIFY(result);
    // The operation as a whole succeeds even when every message failed; what happened to each
    // message is carried in deleted and failed.
    QVERIFY2(result->ok(), qPrintable(result->ok() ? QString() : result->error().text));
    QVERIFY2(server.mismatch().isEmpty(), qPrintable(server.mismatch()));
    DeletedList gotDeleted;
    for (const DeleteOutcome::Deleted& d : result->value().deleted) {
        gotDeleted.append({d.requested.number, d.serverNumber});
    }
    FailedList gotFailed;
    for (const DeleteOutcome::Failed& f : result->value().failed) {
        gotFailed.append({f.requested.number, f.error.code});
        // The error of each failed message is also searched for the password.
        noSecretIn(f.error);
    }
    QCOMPARE(gotDeleted, deleted);
    QCOMPARE(gotFailed, failed);
}

void TestMailboxSession::tls_data()
{
    QTest::addColumn<QString>("certificateHost");
    QTest::addColumn<bool>("implicit");
    QTest::addColumn<Fault>("fault"); // Fault::None: accepted

    QTest::newRow("pop3s, certificate for this host") << u"localhost"_s << true << Fault::None;
    QTest::newRow("pop3s, certificate for another host") << u"other.example"_s << true << Fault::CertificateWrongHost;
    QTest::newRow("STLS, certificate for this host") << u"localhost"_s << false << Fault::None;
    QTest::newRow("STLS, certificate for another host") << u"other.example"_s << false << Fault::CertificateWrongHost;
}

// Runs count over TLS with a certificate made for certificateHost and either accepts the result or
// checks the TLS failure, including that PASS never reached the server.
void TestMailboxSession::tls()
{
    QFETCH(QString, certificateHost);
    QFETCH(bool, implicit);
    QFETCH(Fault, fault);
    const bool ok = fault == Fault::None;

    // The macro ends the test early where throw-away certificates cannot be made.
    SKIP_WITHOUT_THROW_AWAY_CERTIFICATES();
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    FakePop3Server server;
    // Makes a certificate for certificateHost in the temporary directory and returns the CA file
    // the client must trust; empty means it could not be made.
    const QString caFile = server.useThrowAwayCertificate(dir.path(), certificateHost);
    QVERIFY(!caFile.isEmpty());
    server.setImplicitTls(implicit);
    if (!implicit) {
        // The plain greeting carries an APOP timestamp, and the capability list offers STLS, which
        // the client must take before any login.
        server.send("+OK ready <1.2@localhost>\r\n").expect("CAPA").send("+OK\r\nSTLS\r\nUSER\r\n.\r\n");
        server.expect("STLS").send("+OK begin\r\n").startTls();
        // Inside TLS: CAPA again, and USER/PASS although the plain greeting offered APOP.
        server.expect("CAPA").send(CAPA).expect("USER joe").send("+OK\r\n");
    } else {
        server.send("+OK ready <1.2@localhost>\r\n").expect("CAPA").send(CAPA).expect("USER joe").send("+OK\r\n");
    }
    server.expect("PASS " + PASSWORD.toUtf8()).send("+OK\r\n");
    server.expect("STAT").send("+OK 7 70\r\n").expect("QUIT").send("+OK\r\n");
    QVERIFY(server.listen());

    MailboxSession session;
    SessionOptions options = fastOptions();
    options.timeoutMs = 3000;
    options.caFile = caFile;
    session.setOptions(options);
    const QString address = (implicit ? u"pop3s://localhost:%1"_s : u"localhost:%1"_s).arg(server.port());
    const auto result = waitForResult(session, &MailboxSession::countFinished, [&] {
        session.count({address, u"joe"_s, PASSWORD});
    });
    QVERIFY(result);
    if (ok) {
        QVERIFY2(result->ok(), qPrintable(result->ok() ? QString() : result->error().text));
        QCOMPARE(result->value(), 7);
        QVERIFY2(server.mismatch().isEmpty(), qPrintable(server.mismatch()));
    } else {
        QVERIFY(!result->ok());
        QCOMPARE(result->error().code, ErrorCode::Tls);
        QCOMPARE(result->error().fault, fault);
        // Qt's own words stay out of the tooltip's text, in the detail.
        QVERIFY(!result->error().detail.isEmpty());
        QVERIFY(!result->error().text.contains(result->error().detail));
        // The password never went out on a connection whose certificate was refused.
        QVERIFY(!server.received().contains("PASS " + PASSWORD.toUtf8()));
    }
}

// A server with a self-signed certificate (a NAS, a club's server) and the pins the user made. Implicit TLS
// and STLS alike: a refused certificate ends the connection before anything of the login leaves.
void TestMailboxSession::pinnedCertificates_data()
{
    QTest::addColumn<bool>("implicit");
    QTest::addColumn<QString>("pinnedServer");      // "host:port" of the pin ("this" for the server's), or empty
    QTest::addColumn<QString>("pinnedCertificate"); // "served", "other": which certificate is pinned
    QTest::addColumn<bool>("servedByAuthority");    // the server presents one an authority (caFile) vouches for
    QTest::addColumn<bool>("damagedPinFile");
    QTest::addColumn<Fault>("fault");

    // Every case runs twice, over implicit TLS and over STLS, with row names prefixed "pop3s, " or
    // "STLS, ".
    for (const bool implicit : {true, false}) {
        const char* form = implicit ? "pop3s" : "STLS";
        // Builds the row name from the form and the case, such as "STLS, self-signed, pinned".
        const auto row = [form](const char* name) -> QTestData& {
            return QTest::newRow(qPrintable(u"%1, %2"_s.arg(QLatin1StringView(form), QLatin1StringView(name))));
        };
        // No pin and no authority behind the certificate: CertificateSelfSigned.
        row("self-signed, no pin") << implicit << QString() << QString() << false << false
                                   << Fault::CertificateSelfSigned;
        row("self-signed, pinned") << implicit << u"this"_s << u"served"_s << false << false << Fault::None;
        // The pin holds the fingerprint of the older certificate, not the one served:
        // CertificateChanged.
        row("pinned to the certificate it had before")
            << implicit << u"this"_s << u"other"_s << false << false << Fault::CertificateChanged;
        // An authority vouching for the new certificate does not override the pin: still
        // CertificateChanged.
        row("an authority vouches for the new certificate, pinned to the old one")
            << implicit << u"this"_s << u"other"_s << true << false << Fault::CertificateChanged;
        // A pin on port 1 does not cover the server's port, so the certificate counts as unpinned.
        row("pinned on another port") << implicit << u"localhost:1"_s << u"served"_s << false << false
                                      << Fault::CertificateSelfSigned;
        row("pinned for 127.0.0.1, reached as localhost")
            << implicit << u"127.0.0.1"_s << u"served"_s << false << false << Fault::CertificateSelfSigned;
        // A damaged pin file ends the connection with PinFileUnusable even though an authority
        // vouches for the certificate.
        row("pin file damaged, an authority vouches")
            << implicit << QString() << QString() << true << true << Fault::PinFileUnusable;
    }
}

// Serves one certificate, writes the row's pin, if any, and checks that the session accepts it or
// refuses it with the row's fault before anything of the login is sent.
void TestMailboxSession::pinnedCertificates()
{
    QFETCH(bool, implicit);
    QFETCH(QString, pinnedServer);
    QFETCH(QString, pinnedCertificate);
    QFETCH(bool, servedByAuthority);
    QFETCH(bool, damagedPinFile);
    QFETCH(Fault, fault);

    SKIP_WITHOUT_THROW_AWAY_CERTIFICATES();
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    using posterak::test::ThrowAwayCertificate;
    // In authority rows the served certificate is issued by a throw-away authority; otherwise it
    // is self-signed. "before" is a second self-signed certificate for the same host, used as the
    // old pin.
    const ThrowAwayCertificate served = servedByAuthority
                                            ? ThrowAwayCertificate::issued(dir.path(), u"served"_s, u"localhost"_s)
                                            : ThrowAwayCertificate::selfSigned(dir.path(), u"served"_s, u"localhost"_s);
    const ThrowAwayCertificate before = ThrowAwayCertificate::selfSigned(dir.path(), u"before"_s, u"localhost"_s);
    QVERIFY(!served.isNull() && !before.isNull());

    FakePop3Server server;
    server.useCertificate(served);
    server.setImplicitTls(implicit);
    if (!implicit) {
        server.send("+OK ready\r\n").expect("CAPA").send("+OK\r\nSTLS\r\nUSER\r\n.\r\n");
        server.expect("STLS").send("+OK begin\r\n").startTls();
    } else {
        server.send("+OK ready\r\n");
    }
    // After TLS is up, both forms go on alike: CAPA, USER, PASS, STAT and QUIT.
    server.expect("CAPA").send(CAPA).expect("USER joe").send("+OK\r\n").expect("PASS " + PASSWORD.toUtf8());
    server.send("+OK\r\n").expect("STAT").send("+OK 7 70\r\n").expect("QUIT").send("+OK\r\n");
    QVERIFY(server.listen());

    // The pin file sits in the temporary directory under the store's own file name.
    const QString pinFile = dir.filePath(QString::fromLatin1(CertificatePins::PIN_FILE_NAME));
    const auto pins = CertificatePins::open(pinFile);
    const QString servedPrint = CertificatePins::fingerprint(served.certificate.toDer());
    const QString beforePrint = CertificatePins::fingerprint(before.certificate.toDer());
    if (!pinnedServer.isEmpty()) {
        const QString host = pinnedServer == "this"_L1 ? u"localhost"_s : pinnedServer.section(u':', 0, 0);
        const quint16 port =
            pinnedServer.contains(u':') ? quint16(pinnedServer.section(u':', 1).toUInt()) : server.port();
        QVERIFY_OK(pins->pin(host, port, pinnedCertificate == "served"_L1 ? servedPrint : beforePrint));
    }
    if (damagedPinFile) {
        // Overwrites the pin file after pins was opened, so the session meets a file that store
        // did not write.
        QVERIFY(posterak::testing::writeFile(pinFile, "localhost 995\n"));
    }

    MailboxSession session;
    SessionOptions options = fastOptions();
    options.timeoutMs = 3000;
    options.sessionDeadlineMs = 10000;
    // The authority file of the served certificate is trusted, so in authority rows the chain
    // alone would be accepted.
    options.caFile = served.authorityFile;
    options.pins = pins;
    session.setOptions(options);
    const QString address = (implicit ? u"pop3s://localhost:%1"_s : u"localhost:%1"_s).arg(server.port());
    const auto result = waitForResult(session, &MailboxSession::countFinished, [&] {
        session.count({address, u"joe"_s, PASSWORD});
    });
    QVERIFY(result);
    if (fault == Fault::None) {
        QVERIFY2(result->ok(), qPrintable(result->ok() ? QString() : result->error().text));
        QCOMPARE(result->value(), 7);
        return;
    }
    QVERIFY(!result->ok());
    const Error& error = result->error();
    QCOMPARE(error.code, ErrorCode::Tls);
    QCOMPARE(error.fault, fault);
    // USER never reached the server: the refusal comes before any of the login.
    QVERIFY(!server.received().contains("USER joe"));
    if (fault == Fault::PinFileUnusable) {
        QVERIFY2(error.text.contains(u"poškozený"_s), qPrintable(error.text));
        return;
    }
    // The certificate as the server presented it, and its fingerprint for the user to compare.
    QVERIFY(error.certificate);
    // value(0) yields a default entry when the chain is empty, so a missing chain fails this
    // comparison instead of reading out of range.
    QCOMPARE(error.certificate->chain.value(0).der, served.certificate.toDer());
    QVERIFY2(error.text.contains(servedPrint), qPrintable(error.text));
    if (fault == Fault::CertificateChanged) {
        QVERIFY2(error.text.contains(beforePrint), qPrintable(error.text));
        // The error carries the pinned fingerprint, so the user can compare old and new.
        QCOMPARE(error.certificate->pinned, beforePrint);
    }
}

// Two sessions, one after the other, to the same server (the second on a new fake server listening on the
// port of the first) sharing one cache. "pop3://" (plain, never STLS) where only PIPELINING counts, the
// "host" form where the cache remembers STLS.
void TestMailboxSession::capabilityCache_data()
{
    QTest::addColumn<Script>("first");          // empty: the cache starts with `remembered`, and the server is a "host"
    QTest::addColumn<QByteArray>("remembered"); // CAPA lines put in the cache before the second session
    QTest::addColumn<Script>("second");
    QTest::addColumn<int>("count"); // -1: the second session fails with `code`
    QTest::addColumn<ErrorCode>("code");
    QTest::addColumn<bool>("pipelining"); // what the cache holds afterwards; false also when it holds nothing

    // The login goes out in one write, and the mailbox's commands in the next, once PASS is answered.
    const Script firstContact = [](FakePop3Server& s) {
        // First contact answers CAPA before the login; USER and PASS then arrive before their two
        // replies go out in one write.
        s.send("+OK ready\r\n").expect("CAPA").send(CAPA_PIPELINING);
        s.expect("USER joe").expect("PASS " + PASSWORD.toUtf8()).send("+OK\r\n+OK\r\n");
        // STAT and QUIT are waited for together and answered in one write.
        s.expect("STAT").expect("QUIT").send("+OK 1 10\r\n+OK\r\n");
    };
    // The server answers nothing until it has the whole login: a client that waited for CAPA never finishes.
    const auto batch = [](FakePop3Server& s) -> FakePop3Server& {
        return s.send("+OK ready\r\n").expect("CAPA").expect("USER joe").expect("PASS " + PASSWORD.toUtf8());
    };

    // The cache now says PIPELINING, so the second session sends CAPA, USER and PASS at once; the
    // code column is not checked in rows with a count.
    QTest::newRow("first session asks CAPA, the second does not wait for it")
        << firstContact << QByteArray() << Script([=](FakePop3Server& s) {
               batch(s).send(CAPA_PIPELINING + "+OK\r\n+OK\r\n").expect("STAT").expect("QUIT");
               s.send("+OK 4 40\r\n+OK\r\n");
           })
        << 4 << ErrorCode::Protocol << true;
    // The reply to CAPA drops PIPELINING: STAT is answered before QUIT is waited for, the count is
    // 2, and the cache ends up without pipelining.
    QTest::newRow("server no longer pipelines: replies stay matched, the cache learns it")
        << firstContact << QByteArray() << Script([=](FakePop3Server& s) {
               batch(s).send(CAPA + "+OK\r\n+OK\r\n").expect("STAT").send("+OK 2 20\r\n");
               s.expect("QUIT").send("+OK\r\n");
           })
        << 2 << ErrorCode::Protocol << false;
    // -ERR [AUTH] on PASS inside the batch gives a Login error, and the cached entry is gone
    // afterwards.
    QTest::newRow("failed login in a batch is a login error, and the server is forgotten")
        << firstContact << QByteArray()
        << Script([=](FakePop3Server& s) { batch(s).send(CAPA_PIPELINING + "+OK\r\n-ERR [AUTH] bad password\r\n"); })
        << -1 << ErrorCode::Login << false;
    // The server answers CAPA and then nothing for the rest of the batch: Timeout, and the entry
    // is gone afterwards.
    QTest::newRow("server no longer answers pipelined commands: timeout, and the server is forgotten")
        << firstContact << QByteArray()
        << Script([](FakePop3Server& s) { s.send("+OK ready\r\n").expect("CAPA").send(CAPA_PIPELINING).stall(); }) << -1
        << ErrorCode::Timeout << false;
    // STLS is what the plain side of a "host" server remembers: the second session asks it at once, and a
    // refusal is an error (never a login in the clear), after which the server is asked afresh.
    QTest::newRow("remembered STLS, now refused")
        << Script() << QByteArray("STLS\r\nUSER\r\nPIPELINING")
        << Script([](FakePop3Server& s) { s.send("+OK ready\r\n").expect("STLS").send("-ERR not now\r\n").stall(); })
        << -1 << ErrorCode::Tls << false;
}

// Runs one or two sessions sharing a single CapabilityCache and checks the second session's result
// and what the cache holds for its key at the end.
void TestMailboxSession::capabilityCache()
{
    QFETCH(Script, first);
    QFETCH(QByteArray, remembered);
    QFETCH(Script, second);
    QFETCH(int, count);
    QFETCH(ErrorCode, code);
    QFETCH(bool, pipelining);

    const auto cache = std::make_shared<CapabilityCache>();
    const auto run = [&](FakePop3Server& server) {
        MailboxSession session;
        session.setOptions(fastOptions());
        session.setCapabilityCache(cache);
        const Credentials account{(first ? u"pop3://127.0.0.1:%1"_s : u"127.0.0.1:%1"_s).arg(server.port()), u"joe"_s,
                                  PASSWORD};
        return waitForResult(session, &MailboxSession::countFinished, [&] { session.count(account); });
    };

    quint16 port = 0;
    CapabilityCache::Key key;
    if (first) {
        FakePop3Server server;
        first(server);
        QVERIFY(server.listen());
        port = server.port();
        key = {u"127.0.0.1"_s, port, ServerAddress::Security::Plain, false};
        const auto result = run(server);
        QVERIFY(result && result->ok());
        QVERIFY2(server.mismatch().isEmpty(), qPrintable(server.mismatch()));
        // The first session must have stored an entry under the key the second will look up.
        QVERIFY(cache->find(key));
    }
    FakePop3Server server;
    second(server);
    if (first) {
        // The second server listens on the first one's port, since the cache key includes the
        // port.
        QVERIFY(server.QTcpServer::listen(QHostAddress::LocalHost, port));
    } else {
        QVERIFY(server.listen());
        key = {u"127.0.0.1"_s, server.port(), ServerAddress::Security::StartTlsIfOffered, false};
        // Without a first session the cache is filled directly from the row's CAPA lines under the
        // second server's key.
        cache->store(key, posterak::testing::capabilitiesOf(remembered));
    }
    const auto result = run(server);
    QVERIFY(result);
    QVERIFY2(server.mismatch().isEmpty(), qPrintable(server.mismatch()));
    if (count >= 0) {
        QVERIFY2(result->ok(), qPrintable(result->ok() ? QString() : result->error().text));
        QCOMPARE(result->value(), count);
    } else {
        QVERIFY(!result->ok());
        QCOMPARE(result->error().code, code);
        noSecretIn(result->error());
    }
    // An absent entry is read as a default Pop3Capabilities; rows expecting false rely on its
    // pipelining being false.
    QCOMPARE(cache->find(key).value_or(Pop3Capabilities{}).pipelining, pipelining);
}

// Checks abort() on idle and running sessions, a new operation replacing a running one, and
// deleting a session from a slot of its own finished signal.
void TestMailboxSession::abortAndLifetime()
{
    FakePop3Server server;
    // The server never greets, so a session against it stays busy until it is aborted or times
    // out.
    server.stall();
    QVERIFY(server.listen());
    const Credentials account = credentials(server);

    // abort() ends a running session at once with one Aborted; without a session it does nothing.
    {
        MailboxSession session;
        session.setOptions(fastOptions());
        QList<ErrorCode> codes;
        connect(&session, &MailboxSession::countFinished, this,
                [&](const Result<int>& r) { codes.append(r.ok() ? ErrorCode::Protocol : r.error().code); });
        // abort on an idle session emits nothing; codes is still empty when count starts.
        session.abort();
        session.count(account);
        QVERIFY(session.isBusy());
        // Aborted is already in codes right after abort returns, with no wait in between.
        session.abort();
        QCOMPARE(codes, QList<ErrorCode>{ErrorCode::Aborted});
        QVERIFY(!session.isBusy());
        session.abort();
        // Waits two time-outs to show no Timeout follows the Aborted.
        QTest::qWait(TIMEOUT_MS * 2);
        QCOMPARE(codes, QList<ErrorCode>{ErrorCode::Aborted});
    }
    // A new operation aborts the running one first; the new one still ends with its own signal.
    {
        MailboxSession session;
        session.setOptions(fastOptions());
        QList<ErrorCode> codes;
        connect(&session, &MailboxSession::countFinished, this,
                [&](const Result<int>& r) { codes.append(r.ok() ? ErrorCode::Protocol : r.error().code); });
        session.count(account);
        // list starts while count is running: count ends with Aborted, and list later times out
        // against the silent server.
        const auto second = waitForResult(session, &MailboxSession::listFinished, [&] { session.list(account); });
        QVERIFY(second);
        QCOMPARE(second->error().code, ErrorCode::Timeout);
        QCOMPARE(codes, QList<ErrorCode>{ErrorCode::Aborted});
    }
    // The session may be destroyed from a slot of its own signal, also while its socket is reporting.
    for (const bool byTimeout : {true, false}) {
        FakePop3Server closing;
        // This server sends garbage as the reply to CAPA; byTimeout picks the silent server
        // instead, so both a time-out and a bad reply end the session.
        closing.send("+OK ready\r\n").expect("CAPA").send("garbage\r\n").stall();
        QVERIFY(closing.listen());
        QPointer<MailboxSession> session = new MailboxSession;
        session->setOptions(fastOptions());
        // The slot deletes the session that is emitting; the QPointer turns null once it is gone.
        connect(session, &MailboxSession::countFinished, session, [&] { delete session.data(); });
        session->count(byTimeout ? account : credentials(closing));
        QTRY_VERIFY_WITH_TIMEOUT(session.isNull(), 5000);
        QTest::qWait(20); // deferred deletions run here, under the sanitizers
    }
}

// Every session ends with QUIT where the connection still stands, and a deletion given up on removes nothing:
// RSET first, and QUIT only on its +OK.
void TestMailboxSession::goodbye_data()
{
    // Rows cover failed logins and counts, which still end with QUIT, and aborted deletions, which
    // need RSET answered first.
    QTest::addColumn<Script>("script");
    QTest::addColumn<bool>("deletion");      // delete messages 1 and 2; else a count
    QTest::addColumn<QByteArray>("abortAt"); // abort once the server has this line; empty: never
    QTest::addColumn<bool>("quitExpected");  // the script ends with QUIT; else the server must never get one

    const QByteArray pass = "PASS " + PASSWORD.toUtf8();
    // PASS is refused, yet the session still sends QUIT and waits for it on the open connection.
    QTest::newRow("refused login") << Script([=](FakePop3Server& s) {
        s.send("+OK ready\r\n").expect("CAPA").send(CAPA_PIPELINING).expect("USER joe").expect(pass);
        s.send("+OK\r\n-ERR [AUTH] no\r\n").expect("QUIT").send("+OK bye\r\n").close();
    }) << false << QByteArray() << true;
    // A refused STLS ends the session with QUIT, with no login on the plain connection.
    QTest::newRow("STLS refused") << Script([](FakePop3Server& s) {
        s.send("+OK ready\r\n").expect("CAPA").send("+OK\r\nSTLS\r\nUSER\r\n.\r\n").expect("STLS");
        s.send("-ERR not now\r\n").expect("QUIT").send("+OK\r\n").close();
    }) << false << QByteArray() << true;
    QTest::newRow("count refused") << Script([](FakePop3Server& s) {
        login(s).expect("STAT").send("-ERR try later\r\n").expect("QUIT").send("+OK\r\n").close();
    }) << false << QByteArray() << true;
    // Takes the deletion up to DELE 2 and returns the server so each row adds its own ending.
    const auto deleting = [](FakePop3Server& s) -> FakePop3Server& {
        login(s).expect("STAT").send("+OK 3 30\r\n").expect("UIDL 1").send("+OK 1 a\r\n");
        return s.expect("UIDL 2").send("+OK 2 b\r\n").expect("DELE 1").send("+OK\r\n").expect("DELE 2");
    };
    QTest::newRow("aborted deletion: RSET, then QUIT on its +OK") << Script([=](FakePop3Server& s) {
        // The +OK to DELE 2 comes 200 ms late, so the abort, made when DELE 2 arrives, lands while
        // it is pending; the session then sends RSET and QUIT only after RSET's +OK.
        deleting(s).delay(200).send("+OK\r\n").expect("RSET").send("+OK\r\n").expect("QUIT").send("+OK\r\n");
    }) << true << QByteArray("DELE 2") << true;
    // RSET is never answered, so QUIT must not follow: in POP3 a QUIT would remove the message
    // already marked by DELE 1.
    QTest::newRow("aborted deletion, RSET unanswered: no QUIT")
        << Script([=](FakePop3Server& s) { deleting(s).delay(200).send("+OK\r\n").expect("RSET").stall(); }) << true
        << QByteArray("DELE 2") << false;
    // A refused RSET likewise leaves the marks in place, so no QUIT is sent.
    QTest::newRow("aborted deletion, RSET refused: no QUIT") << Script([=](FakePop3Server& s) {
        deleting(s).delay(200).send("+OK\r\n").expect("RSET").send("-ERR\r\n").stall();
    }) << true << QByteArray("DELE 2") << false;
}

// Starts a count or a deletion, aborts it when the row says so, and checks that the finished
// signal comes and that QUIT is sent or never sent.
void TestMailboxSession::goodbye()
{
    QFETCH(Script, script);
    QFETCH(bool, deletion);
    QFETCH(QByteArray, abortAt);
    QFETCH(bool, quitExpected);

    FakePop3Server server;
    script(server);
    QVERIFY(server.listen());
    MailboxSession session;
    session.setOptions(fastOptions());
    bool finished = false;
    connect(&session, &MailboxSession::countFinished, this, [&] { finished = true; });
    connect(&session, &MailboxSession::deleteFinished, this, [&](const Result<DeleteOutcome>& result) {
        finished = true;
        // No goodbye row may report a message as deleted.
        QVERIFY(!result.ok() || result.value().deleted.isEmpty());
    });
    if (deletion) {
        session.deleteMessages(credentials(server), {{1, u"a"_s}, {2, u"b"_s}});
    } else {
        session.count(credentials(server));
    }
    if (!abortAt.isEmpty()) {
        // Aborts as soon as the server has received the row's line.
        QTRY_VERIFY_WITH_TIMEOUT(server.received().contains(abortAt), 5000);
        session.abort();
    }
    // The caller hears at once; the goodbye goes on behind it.
    QTRY_VERIFY_WITH_TIMEOUT(finished, 5000);
    if (quitExpected) {
        QTRY_VERIFY_WITH_TIMEOUT(server.received().contains("QUIT"), 5000);
        QTRY_VERIFY(server.mismatch().isEmpty());
    } else {
        // Three time-outs, 1200 ms, leave time for a QUIT to arrive if one were sent.
        QTest::qWait(3 * TIMEOUT_MS);
        QVERIFY2(server.mismatch().isEmpty(), qPrintable(server.mismatch()));
        QVERIFY(!server.received().contains("QUIT"));
    }
}

// A hostile or broken server holds a session no longer than the user's time-out allows: one time-out for
// a wait with no progress, a few for the whole of a count.
void TestMailboxSession::timeLimits_data()
{
    QTest::addColumn<Script>("script");
    QTest::addColumn<bool>("implicitTls"); // the account says pop3s://, the server never speaks TLS
    QTest::addColumn<bool>("listing");
    QTest::addColumn<Fault>("fault");

    // STLS is accepted, but no TLS handshake follows: Timeout with no particular fault.
    QTest::newRow("STLS accepted, then no TLS") << Script([](FakePop3Server& s) {
        s.send("+OK ready\r\n").expect("CAPA").send("+OK\r\nSTLS\r\nUSER\r\n.\r\n").expect("STLS");
        s.send("+OK begin\r\n").stall();
    }) << false << false << Fault::None;
    QTest::newRow("pop3s:// to a server that never speaks TLS")
        << Script([](FakePop3Server& s) { s.stall(); }) << true << false << Fault::None;
    // The 64 bytes arrive 100 ms apart, about 6.4 s in all: each wait sees progress, and the row
    // still expects a Timeout well before the greeting is complete.
    QTest::newRow("greeting one byte at a time") << Script([](FakePop3Server& s) {
        for (const char c : QByteArray("+OK a greeting that takes its time to arrive, a byte at a time\r\n")) {
            s.send(QByteArray(1, c)).delay(TIMEOUT_MS / 4);
        }
    }) << false << false << Fault::None;
    // Every header arrives well inside the time-out (half of it, so that a busy machine's jitter does not make it
    // a time-out of its own): progress, but a listing of 40 messages at that pace would take 8 s; the session's
    // deadline ends it sooner.
    QTest::newRow("listing at a crawl") << Script([](FakePop3Server& s) {
        login(s).expect("STAT").send("+OK 40 4000\r\n").expect("UIDL").send("+OK\r\n.\r\n").expect("LIST");
        s.send("+OK\r\n.\r\n");
        for (int i = 1; i <= 40; ++i) {
            s.expect("TOP " + QByteArray::number(i) + " 0").delay(TIMEOUT_MS / 2).send(header("a@b.cz", "x"));
        }
    }) << false << true << Fault::SessionTooLong;
}

// Uses default options with only the time-out changed, so the limits tested are the session's own
// defaults, not the 2000 ms of fastOptions.
void TestMailboxSession::timeLimits()
{
    QFETCH(Script, script);
    QFETCH(bool, implicitTls);
    QFETCH(bool, listing);
    QFETCH(Fault, fault);

    FakePop3Server server;
    script(server);
    QVERIFY(server.listen());
    MailboxSession session;
    SessionOptions options;
    options.timeoutMs = TIMEOUT_MS;
    session.setOptions(options);
    const Credentials account{(implicitTls ? u"pop3s://127.0.0.1:%1"_s : u"127.0.0.1:%1"_s).arg(server.port()),
                              u"joe"_s, PASSWORD};
    QElapsedTimer clock;
    clock.start();
    Error error;
    if (listing) {
        const auto result = waitForResult(session, &MailboxSession::listFinished, [&] { session.list(account); });
        QVERIFY(result && !result->ok());
        error = result->error();
    } else {
        const auto result = waitForResult(session, &MailboxSession::countFinished, [&] { session.count(account); });
        QVERIFY(result && !result->ok());
        error = result->error();
    }
    QCOMPARE(error.code, ErrorCode::Timeout);
    QCOMPARE(error.fault, fault);
    // Generous: the bound follows the time-out (10 of them for the whole listing, plus 10 ms a message).
    const qint64 bound = listing ? 12 * TIMEOUT_MS + 40 * 10 : 4 * TIMEOUT_MS;
    QVERIFY2(clock.elapsed() < bound + 1000, qPrintable(QString::number(clock.elapsed())));
}

// A server once seen with TLS never gets the password in the clear; one that never offered TLS still
// works, and the result says its login was not encrypted.
void TestMailboxSession::downgrade_data()
{
    QTest::addColumn<int>("rememberedPort"); // 0: not remembered; -1: the fake server's own port
    QTest::addColumn<Script>("script");
    QTest::addColumn<ErrorCode>("code"); // Protocol: the count succeeds
    QTest::addColumn<bool>("plainLogin");
    QTest::addColumn<bool>("rememberedAfter");

    // QUIT right after CAPA: neither USER nor anything else of the login left.
    const Script stripped = [](FakePop3Server& s) {
        // The server waits for QUIT right after CAPA, so any USER line would show as a mismatch.
        s.send("+OK ready <1.2@host>\r\n").expect("CAPA").send(CAPA).expect("QUIT").send("+OK\r\n");
    };
    // The server is remembered on its own port, and its CAPA lacks STLS: Tls error, no USER, and
    // the memory keeps it.
    QTest::newRow("remembered server no longer offers STLS") << -1 << stripped << ErrorCode::Tls << false << true;
    // pop3s://host taught the memory on port 995; the "host" account on another port is the same server.
    QTest::newRow("remembered through pop3s:// on 995") << 995 << stripped << ErrorCode::Tls << false << true;
    // Nothing remembered; the server offers STLS and then refuses it: a Tls error, and the server
    // is remembered afterwards.
    QTest::newRow("server that offers STLS is remembered") << 0 << Script([](FakePop3Server& s) {
        s.send("+OK ready\r\n").expect("CAPA").send("+OK\r\nSTLS\r\nUSER\r\n.\r\n").expect("STLS");
        s.send("-ERR not now\r\n").expect("QUIT").send("+OK\r\n");
    }) << ErrorCode::Tls << false << true;
    // Never offered STLS and not remembered: the login goes out in the clear, succeeds, and the
    // result sets plainLogin.
    QTest::newRow("server that never offered STLS: plain login, said so") << 0 << Script([](FakePop3Server& s) {
        login(s).expect("STAT").send("+OK 1 10\r\n").expect("QUIT").send("+OK\r\n");
    }) << ErrorCode::Protocol << true << false;
}

// Runs count with a TlsMemory, filled beforehand when the row says so, and checks the result, its
// plainLogin flag, the last line the server received, and what the memory holds afterwards.
void TestMailboxSession::downgrade()
{
    QFETCH(int, rememberedPort);
    QFETCH(Script, script);
    QFETCH(ErrorCode, code);
    QFETCH(bool, plainLogin);
    QFETCH(bool, rememberedAfter);

    FakePop3Server server;
    script(server);
    QVERIFY(server.listen());
    const auto memory = std::make_shared<TlsMemory>();
    if (rememberedPort != 0) {
        // A negative row value means the fake server's own port; any other non-zero value is used
        // as the port.
        QVERIFY_OK(memory->remember(u"127.0.0.1"_s, rememberedPort < 0 ? server.port() : quint16(rememberedPort)));
    }
    MailboxSession session;
    SessionOptions options = fastOptions();
    options.tlsMemory = memory;
    session.setOptions(options);
    const auto result =
        waitForResult(session, &MailboxSession::countFinished, [&] { session.count(credentials(server)); });
    QVERIFY(result);
    if (code == ErrorCode::Protocol) {
        QVERIFY2(result->ok(), qPrintable(result->ok() ? QString() : result->error().text));
    } else {
        QVERIFY(!result->ok());
        QCOMPARE(result->error().code, code);
        QVERIFY(!server.received().contains("USER joe"));
    }
    QCOMPARE(result->plainLogin(), plainLogin);
    // No row expects a notice.
    QCOMPARE(result->notice(), QString());
    QTRY_VERIFY2(server.mismatch().isEmpty(), qPrintable(server.mismatch()));
    // In every row QUIT is the last line the server received.
    QTRY_VERIFY(!server.received().isEmpty() && server.received().last() == "QUIT");
    QCOMPARE(memory->requiresTls(u"127.0.0.1"_s), rememberedAfter);
}

// A server seen with TLS that the memory's file cannot keep: the session's result says so.
void TestMailboxSession::tlsMemoryNotWritten()
{
    // Makes a directory at the memory file's path, so writing the file fails while the session
    // runs.
    QTemporaryDir dir;
    const QString file = dir.filePath(QString::fromLatin1(TlsMemory::TLS_FILE_NAME));
    QVERIFY(QDir().mkpath(file));
    FakePop3Server server;
    server.send("+OK ready\r\n").expect("CAPA").send("+OK\r\nSTLS\r\nUSER\r\n.\r\n").expect("STLS");
    server.send("-ERR not now\r\n").expect("QUIT").send("+OK\r\n");
    QVERIFY(server.listen());
    MailboxSession session;
    SessionOptions options = fastOptions();
    // The memory is opened on that path; the session must still run and report the failed write as
    // a notice.
    options.tlsMemory = TlsMemory::open(file);
    session.setOptions(options);
    const auto result =
        waitForResult(session, &MailboxSession::countFinished, [&] { session.count(credentials(server)); });
    // STLS is refused, so the count fails, yet the notice must begin with the fixed message naming
    // the file in native separators.
    QVERIFY(result && !result->ok());
    QVERIFY2(
        result->notice().startsWith(
            u"Server nabízí šifrované spojení, ale program si to nemohl zapamatovat: Soubor %1 nelze zapsat: "_s.arg(
                QDir::toNativeSeparators(file))),
        qPrintable(result->notice()));
    // The session ends as it should, and its connection is gone before the next test.
    QTRY_VERIFY2(server.mismatch().isEmpty(), qPrintable(server.mismatch()));
    QTRY_VERIFY(!server.received().isEmpty() && server.received().last() == "QUIT");
}

// QTEST_MAIN supplies main and runs the test slots; the moc include is needed because
// TestMailboxSession is declared with Q_OBJECT in this .cpp.
QTEST_MAIN(TestMailboxSession)
#include "tst_mailboxsession.moc"
