// Deleting from the summary and fetching a message's header against a real Dovecot on loopback.
#include "SampleMail.h"
#include "SessionWait.h"
#include "TestServerEnv.h"
#include "base/accounts/AccountTable.h"
#include "base/summary/DeleteJob.h"
#include "base/summary/HeaderJob.h"
#include "base/summary/SummaryList.h"

#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace posterak;
using posterak::testing::listedSubjects;
using posterak::testing::SampleMail;
using posterak::testing::TestServerEnv;
using posterak::testing::waitForResult;

namespace {

// Two mailboxes of the test server that only deleting tests use; this test runs alone and puts them back.
const QString MAILBOX_A = u"mazani-dve"_s;  // four messages
const QString MAILBOX_B = u"mazani-cizi"_s; // three messages

} // namespace

// Runs DeleteJob and HeaderJob against a test Dovecot whose address, password and CA file come
// from an env file in the build folder. init resets both deletion mailboxes before each test, so
// every case starts from four and three messages.
class TestSummaryDovecot : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void deletion_data();
    void deletion();
    void laterDeletionUsesLoweredNumbers();
    void sameNameOtherMailboxUntouched();
    void refusedLoginKeepsRows();
    void header();

private:
    // Every account uses the STARTTLS server and the one test password; only the name and the
    // mailbox user differ.
    Account account(const QString& name, const QString& user) const;
    pop3::SessionOptions options() const;
    // A session with those options, for a job.
    std::unique_ptr<pop3::MailClient> session() const;
    // The server's subjects of a mailbox, in its numbering.
    QStringList serverSubjects(const QString& user);
    // What check now would have listed for these accounts.
    void fill(SummaryList& list, const QList<Account>& accounts);
    // Rows as "A2" (account and number).
    static QStringList shown(const SummaryList& list);
    void runDeletion(SummaryList& list, const AccountTable& table, const QList<int>& rows,
                     QList<DeleteFailure>* failures = nullptr);

    TestServerEnv m_env;
};

void TestSummaryDovecot::initTestCase()
{
    QString error;
    // load fills error when it fails, and that text becomes the failure message.
    QVERIFY2(m_env.load(TESTS_BINARY_DIR "/dovecot/env"_L1, &error), qPrintable(error));
}

void TestSummaryDovecot::init()
{
    // resetMailbox returns an empty string on success and otherwise its error text, which QCOMPARE
    // then shows.
    QCOMPARE(m_env.resetMailbox(MAILBOX_A), QString());
    QCOMPARE(m_env.resetMailbox(MAILBOX_B), QString());
}

void TestSummaryDovecot::cleanupTestCase()
{
    // The results are not checked here; this only puts the mailboxes back after the last test.
    m_env.resetMailbox(MAILBOX_A);
    m_env.resetMailbox(MAILBOX_B);
}

Account TestSummaryDovecot::account(const QString& name, const QString& user) const
{
    return {name, m_env.stlsServer(), user, m_env.password(), u"5"_s, true};
}

pop3::SessionOptions TestSummaryDovecot::options() const
{
    pop3::SessionOptions options;
    // Ten seconds per operation, and the test CA file so that the server's certificate can be
    // checked against it.
    options.timeoutMs = 10000;
    options.caFile = m_env.caFile();
    return options;
}

std::unique_ptr<pop3::MailClient> TestSummaryDovecot::session() const
{
    // A MailboxSession is handed out as the MailClient the jobs take, so each job owns a fresh
    // session.
    auto session = std::make_unique<pop3::MailboxSession>();
    session->setOptions(options());
    return session;
}

QStringList TestSummaryDovecot::serverSubjects(const QString& user)
{
    return listedSubjects(options(), {m_env.stlsServer(), user, m_env.password()});
}

void TestSummaryDovecot::fill(SummaryList& list, const QList<Account>& accounts)
{
    for (const Account& listed : accounts) {
        pop3::MailboxSession session;
        session.setOptions(options());
        // waitForResult runs the lambda and returns what listFinished carried; QVERIFY(result)
        // fails the test when it holds nothing.
        const auto result = waitForResult(session, &pop3::MailboxSession::listFinished, [&] {
            session.list({listed.server, listed.user, listed.password});
        });
        QVERIFY(result);
        // error() is read only when the result failed, never on a success.
        QVERIFY2(result->ok(), qPrintable(result->ok() ? QString() : result->error().text));
        for (const pop3::MessageSummary& message : result->value()) {
            // Rows are appended account by account in the server's listing order, so a mailbox's
            // rows carry its server numbers 1, 2, 3 and so on.
            list.append(
                {listed.name, message.from, message.subject, message.number, listed.server, listed.user, message.uid});
        }
    }
}

QStringList TestSummaryDovecot::shown(const SummaryList& list)
{
    QStringList result;
    for (const SummaryRow& row : list.rows()) {
        // The account name and number are joined, so message 2 of account A reads A2; rows of two
        // accounts with the same name look alike.
        result.append(row.account + QString::number(row.number));
    }
    return result;
}

void TestSummaryDovecot::runDeletion(SummaryList& list, const AccountTable& table, const QList<int>& rows,
                                     QList<DeleteFailure>* failures)
{
    // The job works on list and table as they are when it runs; refusedLoginKeepsRows changes the
    // table after fill to make one login fail.
    DeleteJob job(list, table, session());
    QSignalSpy finished(&job, &DeleteJob::finished);
    job.start(rows);
    // One finished signal ends the whole job, however many mailboxes it touches; the 30-second
    // wait is for all its sessions together.
    QVERIFY(finished.wait(30000));
    QCOMPARE(finished.count(), 1);
    // With failures given, the caller checks them itself; otherwise any failure fails the test,
    // with the job's report as the message.
    if (failures) {
        *failures = job.failures();
    } else {
        QVERIFY2(job.failures().isEmpty(), qPrintable(DeleteJob::report(job.failures())));
    }
}

void TestSummaryDovecot::deletion_data()
{
    QTest::addColumn<QList<int>>("rows");
    QTest::addColumn<QStringList>("listAfter");
    QTest::addColumn<QList<int>>("leftOnA"); // the sample numbers still on the server

    // rows are zero-based list rows: row 1 is A2. After it goes, A3 and A4 move up to A2 and A3,
    // and the server keeps samples 1, 3 and 4.
    QTest::newRow("A 2") << QList<int>{1} << QStringList{u"A1"_s, u"A2"_s, u"A3"_s, u"B1"_s, u"B2"_s, u"B3"_s}
                         << QList<int>{1, 3, 4};
    // Rows 1 and 2 are A2 and A3, both in mailbox A, so one session deletes them and A4 becomes
    // A2.
    QTest::newRow("A 2 and A 3 together")
        << QList<int>{1, 2} << QStringList{u"A1"_s, u"A2"_s, u"B1"_s, u"B2"_s, u"B3"_s} << QList<int>{1, 4};
    // The second session's row has moved up by the time it is done: the first one took a row out above it.
    QTest::newRow("A 4 and B 1 in two sessions")
        << QList<int>{3, 4} << QStringList{u"A1"_s, u"A2"_s, u"A3"_s, u"B1"_s, u"B2"_s} << QList<int>{1, 2, 3};
}

void TestSummaryDovecot::deletion()
{
    QFETCH(QList<int>, rows);
    QFETCH(QStringList, listAfter);
    QFETCH(QList<int>, leftOnA);

    AccountTable table(u"Nečinný"_s);
    table.setAccounts({account(u"A"_s, MAILBOX_A), account(u"B"_s, MAILBOX_B)});
    SummaryList list;
    fill(list, table.accounts());
    // Each test starts from the reset mailboxes: four messages on A and three on B.
    QCOMPARE(shown(list), (QStringList{u"A1"_s, u"A2"_s, u"A3"_s, u"A4"_s, u"B1"_s, u"B2"_s, u"B3"_s}));

    runDeletion(list, table, rows);

    QCOMPARE(shown(list), listAfter);
    QStringList expectedOnA;
    for (int n : leftOnA) {
        // leftOnA names sample numbers; SampleMail::numbered turns each into the subject the
        // server must still list, in that order.
        expectedOnA.append(SampleMail::numbered(n).subject);
    }
    QCOMPARE(serverSubjects(MAILBOX_A), expectedOnA);
    // Every number left in the list is the message's number on its server.
    const QStringList onA = serverSubjects(MAILBOX_A);
    const QStringList onB = serverSubjects(MAILBOX_B);
    for (const SummaryRow& row : list.rows()) {
        // Rows are told apart by account name here because this test names its two accounts A and
        // B.
        const QStringList& server = row.account == u"A" ? onA : onB;
        // row.number is one-based and the subject list zero-based, so number 2 is checked against
        // index 1; value past the end gives an empty string, which fails against the row's
        // subject.
        QCOMPARE(server.value(row.number - 1), row.subject);
    }
}

void TestSummaryDovecot::laterDeletionUsesLoweredNumbers()
{
    AccountTable table(u"Nečinný"_s);
    table.setAccounts({account(u"A"_s, MAILBOX_A)});
    SummaryList list;
    fill(list, table.accounts());

    runDeletion(list, table, {1});
    QCOMPARE(shown(list), (QStringList{u"A1"_s, u"A2"_s, u"A3"_s}));
    // Row 2 now holds sample 4 under number 3 after the first deletion, so the job must ask for
    // number 3, not the original 4; samples 1 and 3 remain.
    runDeletion(list, table, {2});
    QCOMPARE(shown(list), (QStringList{u"A1"_s, u"A2"_s}));
    QCOMPARE(serverSubjects(MAILBOX_A),
             (QStringList{SampleMail::numbered(1).subject, SampleMail::numbered(3).subject}));
}

void TestSummaryDovecot::sameNameOtherMailboxUntouched()
{
    AccountTable table(u"Nečinný"_s);
    // Both accounts are named A and differ only in their mailbox user, so the deletion must be
    // matched by mailbox, not by name.
    table.setAccounts({account(u"A"_s, MAILBOX_A), account(u"A"_s, MAILBOX_B)});
    SummaryList list;
    fill(list, table.accounts());
    QCOMPARE(list.rowCount(), 7);

    runDeletion(list, table, {4}); // the first message of the second mailbox named A

    // The second mailbox's remaining rows drop to A1 and A2, while the first mailbox's four rows
    // keep their numbers.
    QCOMPARE(shown(list), (QStringList{u"A1"_s, u"A2"_s, u"A3"_s, u"A4"_s, u"A1"_s, u"A2"_s}));
    QCOMPARE(serverSubjects(MAILBOX_A).size(), 4);
    QCOMPARE(serverSubjects(MAILBOX_B),
             (QStringList{SampleMail::numbered(2).subject, SampleMail::numbered(3).subject}));
}

void TestSummaryDovecot::refusedLoginKeepsRows()
{
    AccountTable table(u"Nečinný"_s);
    table.setAccounts({account(u"A"_s, MAILBOX_A), account(u"B"_s, MAILBOX_B)});
    SummaryList list;
    fill(list, table.accounts());
    // The password was changed in the account table after the check.
    Account changed = table.account(0);
    changed.password = u"spatne-heslo"_s;
    table.updateAccount(0, changed);

    QList<DeleteFailure> failures;
    // Row 1 is A2 in mailbox A, whose login is now refused, and row 5 is B2 in mailbox B; B's
    // deletion goes through while A's row stays.
    runDeletion(list, table, {1, 5}, &failures);

    QCOMPARE(shown(list), (QStringList{u"A1"_s, u"A2"_s, u"A3"_s, u"A4"_s, u"B1"_s, u"B2"_s}));
    QCOMPARE(failures.size(), 1);
    QCOMPARE(failures[0].row.user, MAILBOX_A);
    // The failure carries the row as it was listed: the user of mailbox A and number 2.
    QCOMPARE(failures[0].row.number, 2);
    QVERIFY2(!failures[0].reason.isEmpty(), "the reason is told");
    QVERIFY(DeleteJob::report(failures).contains(failures[0].reason));
    QCOMPARE(serverSubjects(MAILBOX_A).size(), 4);
}

void TestSummaryDovecot::header()
{
    AccountTable table(u"Nečinný"_s);
    table.setAccounts({account(u"A"_s, u"novak"_s)});
    SummaryList list;
    fill(list, table.accounts());
    QVERIFY(list.rowCount() >= 2);
    // Row 1 is the second listed message, compared below with the mailbox's second sample.
    const SummaryRow row = list.row(1);

    HeaderJob job(session());
    QSignalSpy loaded(&job, &HeaderJob::loaded);
    QSignalSpy failed(&job, &HeaderJob::failed);
    job.start(&row, table);
    QVERIFY(loaded.wait(30000));
    QCOMPARE(failed.count(), 0);
    // The first argument of the first loaded signal is the HeaderInfo, taken out of its QVariant.
    const auto info = loaded.at(0).at(0).value<pop3::HeaderInfo>();
    const testing::SampleMessage sample = SampleMail::mailbox(u"novak"_s).messages.at(1);
    QCOMPARE(info.from, sample.from);
    QCOMPARE(info.subject, sample.subject);
    QVERIFY(!info.date.isEmpty());
    // For a date D and a sizeKb of 3 the expected line is "D @ 3 kB".
    QCOMPARE(HeaderJob::dateLine(info), info.date + u" @ "_s + QString::number(info.sizeKb) + u" kB"_s);
    QVERIFY2(info.header.contains(u"Subject: "_s + sample.subject), qPrintable(info.header));
    // More than three newlines shows the header came back as separate lines, not joined into one.
    QVERIFY2(info.header.count(u'\n') > 3, "line breaks kept");
}

QTEST_GUILESS_MAIN(TestSummaryDovecot)
#include "tst_summarydovecot.moc"
