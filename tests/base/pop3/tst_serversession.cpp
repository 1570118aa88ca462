// The POP3 engine against the real servers on loopback, Dovecot and Courier, every test on each: what users meet
// on their own servers. Servers differ in what they tolerate (Courier drops commands that arrive behind the login
// and stands a placeholder in for a message with a raw UTF-8 header unless the client enables UTF8).
#include "SampleMail.h"
#include "SessionWait.h"
#include "TestServerEnv.h"
#include "engine/pop3/MailboxSession.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTest>
#include <algorithm>
#include <tuple>

using namespace Qt::StringLiterals;
using namespace posterak::pop3;
using posterak::testing::SampleMail;
using posterak::testing::TestServerEnv;
using posterak::testing::waitForResult;

namespace {

// Picks the server address a session connects to: Stls upgrades a plain connection with STLS, Tls
// speaks TLS from the first byte, and Plain stays unencrypted and relies on APOP.
enum class Form { Stls, Tls, Plain };

} // namespace

// A data-driven QtTest class: the global rows from initTestCase_data make QtTest run each test
// function once for every server, and each function's own rows are run inside that.
class TestServerSession : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Global columns: every test function runs once with server "dovecot" and apop true, then once
    // with "courier" and apop false.
    void initTestCase_data();
    // Runs before each test function and row. It loads the environment of the current global row's
    // server, so m_env always describes the server that row tests.
    void init();
    void count_data();
    void count();
    void list_data();
    void list();
    void header();
    void deleteOne();
    void deleteTwoInOneSession();
    void deleteMessageGoneMeanwhile();
    void failures_data();
    void failures();
    void sessionsLeaveNothingOpen();

private:
    // Static because it only reads the current global row. It can be called only while a test
    // function runs, since that is when QFETCH_GLOBAL has data to read.
    static bool offersApop();
    QString server(Form form) const;
    Credentials credentials(const QString& user, Form form = Form::Stls) const;
    SessionOptions trusting() const;
    // Lists the mailbox in a fresh session over STLS. A missing result or a failed listing both
    // return an empty list, so callers see the failure as a wrong size, just as they would see an
    // empty mailbox.
    QList<MessageSummary> listed(const QString& user);
    // Runs one fixed round of five checks on a session the caller keeps, so rounds can be repeated
    // on the same session.
    void runChecks(MailboxSession& session);

    // Reloaded by init for each test and row, so its addresses, password, CA file and maildirs
    // always belong to the current server.
    TestServerEnv m_env;
};

void TestServerSession::initTestCase_data()
{
    QTest::addColumn<QString>("server");
    QTest::addColumn<bool>("apop");

    QTest::newRow("dovecot") << u"dovecot"_s << true;
    QTest::newRow("courier") << u"courier"_s << false;
}

void TestServerSession::init()
{
    QFETCH_GLOBAL(QString, server);
    QString error;
    // The adjacent string literals join before _L1 applies, so the path is the build's test
    // directory, then "/dovecot/env" or "/courier/env". If loading fails, the test fails and shows
    // the loader's error text.
    QVERIFY2(m_env.load(TESTS_BINARY_DIR "/"_L1 + server + "/env"_L1, &error), qPrintable(error));
}

bool TestServerSession::offersApop()
{
    QFETCH_GLOBAL(bool, apop);
    return apop;
}

QString TestServerSession::server(Form form) const
{
    switch (form) {
    case Form::Stls:
        return m_env.stlsServer();
    case Form::Tls:
        return m_env.tlsServer();
    case Form::Plain:
        return m_env.plainServer();
    }
    // Reached only by a value outside the three enumerators. It gives an empty address.
    return {};
}

Credentials TestServerSession::credentials(const QString& user, Form form) const
{
    return {server(form), user, m_env.password()};
}

SessionOptions TestServerSession::trusting() const
{
    SessionOptions options;
    // A 10 s timeout and the environment's CA file, so the test servers' certificates verify. The
    // failures test clears caFile to get an untrusted certificate.
    options.timeoutMs = 10000;
    options.caFile = m_env.caFile();
    return options;
}

QList<MessageSummary> TestServerSession::listed(const QString& user)
{
    MailboxSession session;
    session.setOptions(trusting());
    // The request is issued inside the lambda given to waitForResult. The outer result is checked
    // for a value before ok() or value() is read.
    const auto result = waitForResult(session, &MailboxSession::listFinished, [&] { session.list(credentials(user)); });
    if (!result || !result->ok()) {
        return {};
    }
    return result->value();
}

void TestServerSession::count_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<Form>("form");
    QTest::addColumn<int>("expected");

    QTest::newRow("empty mailbox") << u"prazdna"_s << Form::Stls << 0;
    QTest::newRow("upgraded with STLS") << u"novak"_s << Form::Stls << 4;
    QTest::newRow("TLS from the first byte") << u"novak"_s << Form::Tls << 4;
    // Plain, and the greeting offers APOP, so the password never crosses the wire.
    QTest::newRow("plain with APOP") << u"svoboda"_s << Form::Plain << 2;
}

void TestServerSession::count()
{
    QFETCH(QString, user);
    QFETCH(Form, form);
    QFETCH(int, expected);
    // Plain logins depend on APOP, so these rows skip on courier, whose global row has apop false.
    if (form == Form::Plain && !offersApop()) {
        QSKIP("the server offers no APOP");
    }

    MailboxSession session;
    session.setOptions(trusting());
    const auto result =
        waitForResult(session, &MailboxSession::countFinished, [&] { session.count(credentials(user, form)); });
    QVERIFY(result);
    // error() is read only when ok() is false. A failed run then prints the engine's error text,
    // and a passing run prints nothing.
    QVERIFY2(result->ok(), qPrintable(result->ok() ? QString() : result->error().text));
    QCOMPARE(result->value(), expected);
    // Once countFinished has arrived, the session must no longer count as busy, or the next
    // request on it would be refused.
    QVERIFY(!session.isBusy());
}

void TestServerSession::list_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<Form>("form");
    QTest::addColumn<QStringList>("senders");
    QTest::addColumn<QStringList>("subjects");

    // Expected senders and subjects are given in mailbox order. Row i is compared with message i.
    QTest::newRow("encoded words, UTF-8 and iso-8859-2, folded, raw UTF-8")
        << u"novak"_s << Form::Stls
        << QStringList{u"Jiří Dvořák <jiri.dvorak@example.cz>"_s, u"Božena Němcová <bozena@example.cz>"_s,
                       u"Pavel Horák <pavel.horak@example.cz>"_s, u"Šárka Černá <sarka.cerna@example.cz>"_s}
        << QStringList{u"Příliš žluťoučký kůň úpěl ďábelské ódy"_s, u"Schůze výboru v úterý"_s,
                       u"Pozvánka na světový den"_s, u"Účtenka č. 42 za září"_s};
    QTest::newRow("raw windows-1250, bare address, folded ASCII")
        << u"svoboda"_s << Form::Tls
        << QStringList{u"Žofie Malá <zofie.mala@example.cz>"_s, u"newsletter@example.com"_s}
        << QStringList{u"Žádost o dovolenou"_s, u"Weekly report for the project team"_s};
    QTest::newRow("empty mailbox") << u"prazdna"_s << Form::Plain << QStringList{} << QStringList{};
}

void TestServerSession::list()
{
    QFETCH(QString, user);
    QFETCH(Form, form);
    QFETCH(QStringList, senders);
    QFETCH(QStringList, subjects);

    MailboxSession session;
    session.setOptions(trusting());
    const auto result =
        waitForResult(session, &MailboxSession::listFinished, [&] { session.list(credentials(user, form)); });
    QVERIFY(result);
    QVERIFY2(result->ok(), qPrintable(result->ok() ? QString() : result->error().text));
    const QList<MessageSummary>& messages = result->value();
    // The sample mailbox the server was filled from. Its raw byte counts are what the listed sizes
    // must equal.
    const auto stored = SampleMail::mailbox(user).messages;
    QCOMPARE(messages.size(), senders.size());
    QStringList uids;
    for (qsizetype i = 0; i < messages.size(); ++i) {
        // Message numbers are 1-based positions in the listing, so index 0 must be number 1.
        QCOMPARE(messages[i].number, int(i + 1));
        QCOMPARE(messages[i].from, senders[i]);
        QCOMPARE(messages[i].subject, subjects[i]);
        QCOMPARE(messages[i].size, qint64(stored[i].raw.size()));
        QVERIFY(!messages[i].uid.isEmpty());
        // Each uid is checked against those already seen. Two messages sharing a uid would fail
        // here.
        QVERIFY(!uids.contains(messages[i].uid));
        uids.append(messages[i].uid);
    }
}

void TestServerSession::header()
{
    // The header is fetched by number and uid together, so the uid is learned from a listing
    // first.
    const QList<MessageSummary> messages = listed(u"hlavicka"_s);
    QCOMPARE(messages.size(), 1);

    MailboxSession session;
    session.setOptions(trusting());
    const auto result = waitForResult(session, &MailboxSession::headerFinished, [&] {
        session.fetchHeader(credentials(u"hlavicka"_s), {1, messages[0].uid});
    });
    QVERIFY(result);
    QVERIFY2(result->ok(), qPrintable(result->ok() ? QString() : result->error().text));
    const HeaderInfo& header = result->value();
    QCOMPARE(header.from, u"Jiří Dvořák <jiri.dvorak@example.cz>"_s);
    QCOMPARE(header.subject, u"Podklady k jednání"_s);
    QCOMPARE(header.date, u"Mon, 21 Oct 2024 10:00:00 +0200"_s);
    // The message is 3072 bytes: 3 kB however the size is rounded.
    QCOMPARE(header.sizeKb, 3);
    // Skipping empty parts drops the blank line that ends the header. That also makes line.at(0)
    // below always valid.
    const QStringList lines = header.header.split(u"\r\n"_s, Qt::SkipEmptyParts);
    QVERIFY2(lines.contains(u"From: Jiří Dvořák <jiri.dvorak@example.cz>"_s), qPrintable(header.header));
    QVERIFY2(lines.contains(u"Subject: Podklady k jednání"_s), qPrintable(header.header));
    // A folded field keeps its own line break.
    QVERIFY2(std::any_of(lines.cbegin(), lines.cend(),
                         [](const QString& line) {
                             // A continuation line of a folded field starts with whitespace.
                             // Finding the trimmed Received continuation as its own line shows the
                             // fold was not joined.
                             return line.at(0).isSpace() &&
                                    line.trimmed() ==
                                        "by pop.example.cz with ESMTPS id 4XYZ1234; Mon, 14 Oct 2024 09:15:02 +0200"_L1;
                         }),
             qPrintable(header.header));
    QVERIFY2(!header.header.contains(u"Posilam podklady"_s), "the body is not part of the header");
}

void TestServerSession::deleteOne()
{
    const QString user = u"mazani-jedna"_s;
    // resetMailbox returns an empty string on success and error text otherwise. It refills the
    // mailbox, so deletions by an earlier run don't change the starting count of 3.
    QCOMPARE(m_env.resetMailbox(user), QString());
    const QList<MessageSummary> before = listed(user);
    QCOMPARE(before.size(), 3);

    MailboxSession session;
    session.setOptions(trusting());
    // A MessageRef pairs the number seen in the listing with the uid. The engine reports which
    // server number it actually deleted.
    const MessageRef first{1, before[0].uid};
    const auto result = waitForResult(session, &MailboxSession::deleteFinished,
                                      [&] { session.deleteMessages(credentials(user), {first}); });
    QVERIFY(result);
    QVERIFY2(result->ok(), qPrintable(result->ok() ? QString() : result->error().text));
    QCOMPARE(result->value().deleted.size(), 1);
    QCOMPARE(result->value().deleted[0].requested.uid, first.uid);
    QCOMPARE(result->value().deleted[0].serverNumber, 1);
    QVERIFY(result->value().failed.isEmpty());

    const QList<MessageSummary> after = listed(user);
    QCOMPARE(after.size(), 2);
    // The survivors are renumbered in a new session: the old message 2 becomes number 1, and the
    // old message 3 becomes number 2.
    QCOMPARE(after[0].uid, before[1].uid);
    QCOMPARE(after[0].number, 1);
    QCOMPARE(after[1].uid, before[2].uid);
}

void TestServerSession::deleteTwoInOneSession()
{
    const QString user = u"mazani-dve"_s;
    QCOMPARE(m_env.resetMailbox(user), QString());
    const QList<MessageSummary> before = listed(user);
    QCOMPARE(before.size(), 4);

    MailboxSession session;
    session.setOptions(trusting());
    // Numbers 2 and 4 are deleted in one session. In POP3, deletion only marks a message until the
    // session ends, so message 4 still answers to 4 after message 2 is marked. The outcome checks
    // serverNumber 2 and 4.
    const QList<MessageRef> refs{{2, before[1].uid}, {4, before[3].uid}};
    const auto result = waitForResult(session, &MailboxSession::deleteFinished,
                                      [&] { session.deleteMessages(credentials(user), refs); });
    QVERIFY(result);
    QVERIFY2(result->ok(), qPrintable(result->ok() ? QString() : result->error().text));
    const DeleteOutcome& outcome = result->value();
    QVERIFY(outcome.failed.isEmpty());
    QCOMPARE(outcome.deleted.size(), 2);
    QCOMPARE(outcome.deleted[0].requested.uid, before[1].uid);
    QCOMPARE(outcome.deleted[0].serverNumber, 2);
    QCOMPARE(outcome.deleted[1].requested.uid, before[3].uid);
    QCOMPARE(outcome.deleted[1].serverNumber, 4);

    const QList<MessageSummary> after = listed(user);
    QCOMPARE(after.size(), 2);
    // Messages 1 and 3 remain. The subject check shows the survivor really is the old message 3,
    // not just something with its uid.
    QCOMPARE(after[0].uid, before[0].uid);
    QCOMPARE(after[1].uid, before[2].uid);
    QCOMPARE(after[1].subject, before[2].subject);
}

void TestServerSession::deleteMessageGoneMeanwhile()
{
    const QString user = u"mazani-cizi"_s;
    QCOMPARE(m_env.resetMailbox(user), QString());
    const QList<MessageSummary> before = listed(user);
    QCOMPARE(before.size(), 3);

    // Another mail client takes message 2 after our list, so message 3 now answers to number 2.
    QDir cur(m_env.maildir(user) + u"/cur"_s);
    const QStringList files = cur.entryList(QDir::Files, QDir::Name);
    QCOMPARE(files.size(), 3);
    QVERIFY(cur.remove(files[1]));

    MailboxSession session;
    session.setOptions(trusting());
    // The ref still says number 2 with the old uid. On the server, number 2 is now the old message
    // 3 with a different uid, so the engine must report NoSuchMessage rather than delete that
    // neighbour. The listing below confirms the old message 3 survives.
    const MessageRef gone{2, before[1].uid};
    const auto result = waitForResult(session, &MailboxSession::deleteFinished,
                                      [&] { session.deleteMessages(credentials(user), {gone}); });
    QVERIFY(result);
    QVERIFY2(result->ok(), qPrintable(result->ok() ? QString() : result->error().text));
    QVERIFY(result->value().deleted.isEmpty());
    QCOMPARE(result->value().failed.size(), 1);
    QCOMPARE(result->value().failed[0].requested.uid, gone.uid);
    QCOMPARE(result->value().failed[0].error.code, ErrorCode::NoSuchMessage);
    QVERIFY(!result->value().failed[0].error.text.isEmpty());

    const QList<MessageSummary> after = listed(user);
    QCOMPARE(after.size(), 2);
    QCOMPARE(after[0].uid, before[0].uid);
    QCOMPARE(after[1].uid, before[2].uid);

    // The header of a message that is gone is reported too, not a neighbour's shown instead.
    const auto header =
        waitForResult(session, &MailboxSession::headerFinished, [&] { session.fetchHeader(credentials(user), gone); });
    QVERIFY(header);
    QVERIFY(!header->ok());
    QCOMPARE(header->error().code, ErrorCode::NoSuchMessage);
}

void TestServerSession::failures_data()
{
    QTest::addColumn<Form>("form");
    QTest::addColumn<QString>("user");
    QTest::addColumn<bool>("wrongPassword");
    QTest::addColumn<bool>("trustCa");
    QTest::addColumn<ErrorCode>("expected");

    // An unknown user gives the same Login code as a wrong password. An untrusted certificate
    // gives Tls both for TLS from the first byte and after STLS.
    QTest::newRow("wrong password") << Form::Stls << u"novak"_s << true << true << ErrorCode::Login;
    QTest::newRow("wrong password, APOP") << Form::Plain << u"novak"_s << true << true << ErrorCode::Login;
    QTest::newRow("unknown user") << Form::Tls << u"nikdo"_s << false << true << ErrorCode::Login;
    QTest::newRow("untrusted certificate, TLS") << Form::Tls << u"novak"_s << false << false << ErrorCode::Tls;
    QTest::newRow("untrusted certificate, STLS") << Form::Stls << u"novak"_s << false << false << ErrorCode::Tls;
}

void TestServerSession::failures()
{
    QFETCH(Form, form);
    QFETCH(QString, user);
    QFETCH(bool, wrongPassword);
    QFETCH(bool, trustCa);
    QFETCH(ErrorCode, expected);
    if (form == Form::Plain && !offersApop()) {
        QSKIP("the server offers no APOP");
    }

    MailboxSession session;
    SessionOptions options = trusting();
    if (!trustCa) {
        // Without the environment's CA file, the servers' certificates are not trusted. The Tls
        // rows expect exactly that failure.
        options.caFile.clear();
    }
    session.setOptions(options);
    Credentials account = credentials(user, form);
    if (wrongPassword) {
        account.password = u"spatne-heslo"_s;
    }
    const auto result = waitForResult(session, &MailboxSession::countFinished, [&] { session.count(account); });
    QVERIFY(result);
    QVERIFY(!result->ok());
    QCOMPARE(result->error().code, expected);
    QVERIFY(!result->error().text.isEmpty());
    // The error text must not echo the wrong password that was sent.
    QVERIFY2(!result->error().text.contains(account.password), "the password never reaches the user's screen");
}

namespace {

// Descriptors this process holds open now; -1 where the system does not list them.
qsizetype openDescriptors()
{
    // /proc/self/fd has one entry per open descriptor of this process. Where it is absent, -1
    // tells the caller to skip.
    const QDir fds(u"/proc/self/fd"_s);
    if (!fds.exists()) {
        return -1;
    }
    return fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).size();
}

} // namespace

// One round of checks as the program runs them on its one session: each address form, a listing, a refused
// login and a check cut short (as a check now cuts the running one); every check's signal comes, and the
// connections it dropped are deleted.
void TestServerSession::runChecks(MailboxSession& session)
{
    // How each check is expected to end. The ending picks both the request and the signal waited
    // for.
    enum class Ending {
        Counted,
        Listed,
        Refused,
        Aborted,
    };
    // Five checks, always in this order: count over STLS, list over TLS, count of the empty
    // mailbox over Plain, a refused login, and a list aborted at once.
    const QList<std::tuple<Form, QString, Ending>> checks{
        {Form::Stls, u"novak"_s, Ending::Counted},    {Form::Tls, u"novak"_s, Ending::Listed},
        {Form::Plain, u"prazdna"_s, Ending::Counted}, {Form::Stls, u"novak"_s, Ending::Refused},
        {Form::Tls, u"novak"_s, Ending::Aborted},
    };
    for (const auto& [form, user, ending] : checks) {
        Credentials account = credentials(user, form);
        if (ending == Ending::Refused) {
            account.password = u"spatne-heslo"_s;
        }
        // Listed and Aborted checks wait for listFinished; Counted and Refused wait for
        // countFinished.
        const bool finished =
            ending == Ending::Listed || ending == Ending::Aborted
                ? waitForResult(session, &MailboxSession::listFinished,
                                [&] {
                                    session.list(account);
                                    // abort() is called right after list(), before any reply can
                                    // arrive. The check still requires listFinished to be emitted.
                                    if (ending == Ending::Aborted) {
                                        session.abort();
                                    }
                                })
                      .has_value()
                : waitForResult(session, &MailboxSession::countFinished, [&] { session.count(account); }).has_value();
        // A check that is refused or aborted must still deliver its signal.
        QVERIFY(finished);
    }
    // Runs pending deferred deletions now, so connections dropped by the checks are destroyed
    // before descriptors are counted or children inspected.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A tray program checks for weeks: whatever a check opens (sockets, TLS state, objects under the session) is
// given back when it ends, however it ended, or every round would leave more behind.
void TestServerSession::sessionsLeaveNothingOpen()
{
    if (openDescriptors() < 0) {
        QSKIP("this system does not list a process's open descriptors");
    }
    MailboxSession session;
    session.setOptions(trusting());
    // The first round opens what the process keeps for good (the TLS library's own files).
    runChecks(session);
    // A QVERIFY failing inside runChecks returns only from runChecks, so the failure is checked
    // here before going on.
    if (QTest::currentTestFailed()) {
        return;
    }
    // The baseline is taken after the first round, so descriptors the process keeps for good are
    // not counted as leaks.
    const qsizetype settled = openDescriptors();
    for (int round = 0; round < 3; ++round) {
        runChecks(session);
        if (QTest::currentTestFailed()) {
            return;
        }
        // QTRY_COMPARE keeps processing events until the count matches or it times out, giving
        // sockets that close asynchronously time to be released.
        QTRY_COMPARE(openDescriptors(), settled);
        // No QObject may remain under the session after a round, however each check ended.
        QVERIFY(session.findChildren<QObject*>().isEmpty());
    }
}

// Builds a main with QCoreApplication and no GUI, which runs the test class.
QTEST_GUILESS_MAIN(TestServerSession)
#include "tst_serversession.moc"
