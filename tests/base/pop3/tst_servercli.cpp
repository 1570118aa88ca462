// posterak-cli's mail and trust commands against the test servers, Dovecot and Courier, with the account file in
// a temporary data folder.
#include "ResultCheck.h"
#include "SampleMail.h"
#include "ServerRows.h"
#include "TestFiles.h"
#include "TestServerEnv.h"
#include "base/accounts/AccountFile.h"
#include "base/trust/CertificatePins.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using posterak::Account;
using posterak::AccountFile;
using posterak::testing::addServerRows;
using posterak::testing::serverEnvFile;
using posterak::testing::TestServerEnv;
using posterak::trust::CertificatePins;

namespace {

// The outcome of one posterak-cli run. exitCode stays -1 when the run timed out or crashed, lines
// holds the non-empty lines of standard output, and errors holds standard error as one text.
struct CliRun
{
    int exitCode = -1;
    QStringList lines;
    QString errors;
};

} // namespace

// Each test writes an account file into m_dataDir, runs the posterak-cli executable at the path
// given by POSTERAK_CLI with POSTERAK_DATA_DIR pointing at that folder, and checks its output
// lines, its standard error and its exit code. initTestCase_data adds one global row per server,
// so QTest runs every test against each server, and init loads that server's environment and
// clears the data files left by the previous test.
class TestServerCli : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase_data();
    void initTestCase();
    void init();
    void count_data();
    void count();
    void listTabs();
    void listJson();
    void deleteAndHeader();
    void listNew_data();
    void listNew();
    void listNewJson();
    void statusForStatusBars();
    void usageErrors_data();
    void usageErrors();
    void trustPinsAndForgets();
    void trustChangedCertificate();
    void unusablePinFile();
    void plainByChoice();
    void tlsMemoryOfTwoRuns();

private:
    // The pin file's path inside the temporary data folder, under the name CertificatePins uses.
    QString pinFile() const;
    // The fingerprint of the first certificate in the server's certificate file, in the form
    // CertificatePins writes it, so it can be compared with the CLI's output and the pin file.
    QString fingerprint() const;
    static Account account(const QString& name, const QString& user, const QString& form, bool active = true);
    void writeAccounts(QList<Account> accounts);
    CliRun cli(const QStringList& arguments, bool trustCa = true);

    // Reloaded in init for each global row, so it always describes the server under test.
    TestServerEnv m_env;
    // One folder serves the whole run; init clears the files in it before each test.
    QTemporaryDir m_dataDir;
};

void TestServerCli::initTestCase_data()
{
    // Adds the global server column that init reads with QFETCH_GLOBAL.
    addServerRows();
}

void TestServerCli::initTestCase()
{
    QVERIFY(m_dataDir.isValid());
}

void TestServerCli::init()
{
    QFETCH_GLOBAL(QString, server);
    QString error;
    // On failure the loader's reason becomes the test's failure message.
    QVERIFY2(m_env.load(serverEnvFile(server), &error), qPrintable(error));
    // Removing the account file, the mailbox database with its SQLite -wal and -shm companions,
    // and the pin file means every test starts with no accounts, no remembered messages and no
    // pins. A file that is not there is simply not removed. tls-servers.txt is not cleared here;
    // tlsMemoryOfTwoRuns removes it itself.
    QFile::remove(m_dataDir.filePath(u"ucty.dat"_s));
    for (const QString& suffix : {u""_s, u"-wal"_s, u"-shm"_s}) {
        QFile::remove(m_dataDir.filePath(u"mailboxes.sqlite"_s + suffix));
    }
    QFile::remove(pinFile());
}

QString TestServerCli::pinFile() const
{
    return m_dataDir.filePath(QString::fromLatin1(CertificatePins::PIN_FILE_NAME));
}

QString TestServerCli::fingerprint() const
{
    return CertificatePins::fingerprint(QSslCertificate::fromPath(m_env.certificateFile()).value(0).toDer());
}

// An account of the server under test, named by its form ("stls", "tls" or "plain"); writeAccounts() puts in the
// address and, unless the row set a wrong one, the password. The data tables are built before a server is chosen.
Account TestServerCli::account(const QString& name, const QString& user, const QString& form, bool active)
{
    // The server field carries the form until writeAccounts() swaps in the address.
    return {name, form, user, QString(), u"5"_s, active};
}

// The list is taken by value, so filling in addresses and passwords leaves the data table's rows
// untouched.
void TestServerCli::writeAccounts(QList<Account> accounts)
{
    for (Account& account : accounts) {
        // Any form other than "stls" or "tls" selects the plain server.
        account.server = account.server == "stls"_L1  ? m_env.stlsServer()
                         : account.server == "tls"_L1 ? m_env.tlsServer()
                                                      : m_env.plainServer();
        // Only an empty password is replaced, so a row that set a wrong one keeps it.
        if (account.password.isEmpty()) {
            account.password = m_env.password();
        }
    }
    QVERIFY_OK(AccountFile::write(m_dataDir.filePath(u"ucty.dat"_s), accounts));
}

CliRun TestServerCli::cli(const QStringList& arguments, bool trustCa)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // POSTERAK_DATA_DIR makes the CLI read and write the temporary folder instead of the user's
    // own data.
    environment.insert(u"POSTERAK_DATA_DIR"_s, m_dataDir.path());
    process.setProcessEnvironment(environment);
    QStringList all = arguments;
    // The test servers' certificates come from a private authority; without --ca-file they are
    // trusted only through a pin.
    if (trustCa) {
        all << u"--ca-file"_s << m_env.caFile();
    }
    process.start(QStringLiteral(POSTERAK_CLI), all);
    CliRun run;
    // After 60 seconds the run is given up: errors says so, lines stays empty and exitCode stays
    // -1.
    if (!process.waitForFinished(60000)) {
        run.errors = u"posterak-cli did not end"_s;
        return run;
    }
    // A crash is recorded as -1, so it never matches an expected exit code.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    // Skipping empty parts drops the piece after the final newline, so lines holds exactly the
    // printed lines.
    run.lines = QString::fromUtf8(process.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    run.errors = QString::fromUtf8(process.readAllStandardError());
    return run;
}

void TestServerCli::count_data()
{
    QTest::addColumn<QList<Account>>("accounts");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("trustCa");
    // A line ending in "\terror\t" stands for any error text after it.
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<int>("exitCode");

    // One STARTTLS account, one TLS account and an inactive plain one, each on its own mailbox.
    const QList<Account> accounts{
        account(u"Práce"_s, u"cli"_s, u"stls"_s),
        account(u"Prázdný"_s, u"prazdna"_s, u"tls"_s),
        account(u"Vypnutý"_s, u"novak"_s, u"plain"_s, false),
    };
    // Only active accounts are counted, in the order of the file, one "name TAB count" line each,
    // and the exit code is 0.
    QTest::newRow("active accounts in file order")
        << accounts << QStringList{u"count"_s} << true << QStringList{u"Práce\t2"_s, u"Prázdný\t0"_s} << 0;
    // --account selects an account even when it is inactive.
    QTest::newRow("--account names an inactive one too")
        << accounts << QStringList{u"count"_s, u"--account"_s, u"Vypnutý"_s} << true << QStringList{u"Vypnutý\t4"_s}
        << 0;
    Account wrong = account(u"Špatné heslo"_s, u"novak"_s, u"stls"_s);
    wrong.password = u"spatne"_s;
    // The failing account is reported first because it comes first in the file; the other is still
    // counted, and one failure makes the exit code 1.
    QTest::newRow("a failing account is told, the others counted")
        << QList<Account>{wrong, accounts[0]} << QStringList{u"count"_s} << true
        << QStringList{u"Špatné heslo\terror\t"_s, u"Práce\t2"_s} << 1;
    // Without --ca-file both encrypted accounts fail, the STARTTLS one as well as the TLS one.
    QTest::newRow("private CA not trusted without --ca-file")
        << accounts << QStringList{u"count"_s} << false << QStringList{u"Práce\terror\t"_s, u"Prázdný\terror\t"_s} << 1;
    // With no active account nothing is printed and the run still succeeds.
    QTest::newRow("no active account") << QList<Account>{accounts[2]} << QStringList{u"count"_s} << true
                                       << QStringList{} << 0;
}

void TestServerCli::count()
{
    QFETCH(QList<Account>, accounts);
    QFETCH(QStringList, arguments);
    QFETCH(bool, trustCa);
    QFETCH(QStringList, expected);
    QFETCH(int, exitCode);

    writeAccounts(accounts);
    const CliRun run = cli(arguments, trustCa);
    QCOMPARE(run.exitCode, exitCode);
    // The sizes are compared first so the loop below never indexes past the end of lines.
    QCOMPARE(run.lines.size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i) {
        if (expected[i].endsWith(u"\terror\t"_s)) {
            // Starting with the prefix and being longer means some error text follows it.
            QVERIFY2(run.lines[i].startsWith(expected[i]) && run.lines[i].size() > expected[i].size(),
                     qPrintable(run.lines[i]));
            // The error text must not reveal the password.
            QVERIFY2(!run.lines[i].contains(m_env.password()), "no password on the screen");
        } else {
            QCOMPARE(run.lines[i], expected[i]);
        }
    }
}

void TestServerCli::listTabs()
{
    // Práce's mailbox holds two messages and the other account's mailbox none, so both lines
    // belong to Práce.
    writeAccounts({account(u"Práce"_s, u"cli"_s, u"stls"_s), account(u"Prázdný"_s, u"prazdna"_s, u"plain"_s)});
    const CliRun run = cli({u"list"_s});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.lines.size(), 2);
    // Each line has five tab-separated columns: the account, the message number, a third column
    // checked only for being non-empty and different between the two messages, the sender and the
    // subject.
    const QStringList first = run.lines[0].split(u'\t');
    const QStringList second = run.lines[1].split(u'\t');
    QCOMPARE(first.size(), 5);
    QCOMPARE(second.size(), 5);
    QCOMPARE(first[0], u"Práce"_s);
    QCOMPARE(first[1], u"1"_s);
    QVERIFY(!first[2].isEmpty());
    QCOMPARE(first[3], u"Jiří Dvořák <jiri.dvorak@example.cz>"_s);
    QCOMPARE(first[4], u"Příliš žluťoučký kůň úpěl ďábelské ódy"_s);
    QCOMPARE(second[1], u"2"_s);
    QVERIFY(second[2] != first[2]);
    QCOMPARE(second[3], u"Božena Němcová <bozena@example.cz>"_s);
    QCOMPARE(second[4], u"Schůze výboru v úterý"_s);
}

void TestServerCli::listJson()
{
    Account wrong = account(u"Špatné"_s, u"novak"_s, u"tls"_s);
    wrong.password = u"spatne"_s;
    writeAccounts({account(u"Práce"_s, u"cli"_s, u"tls"_s), wrong});
    const CliRun run = cli({u"list"_s, u"--json"_s});
    // One failing account makes the exit code 1, but the output is still one JSON array with an
    // entry for each account.
    QCOMPARE(run.exitCode, 1);
    QJsonParseError error{};
    // The lines are joined again because cli() split the output; the blank lines it dropped do not
    // matter to the parser.
    const QJsonDocument document = QJsonDocument::fromJson(run.lines.join(u'\n').toUtf8(), &error);
    QCOMPARE(error.error, QJsonParseError::NoError);
    const QJsonArray accounts = document.array();
    QCOMPARE(accounts.size(), 2);
    QCOMPARE(accounts[0][u"account"_s].toString(), u"Práce"_s);
    const QJsonArray messages = accounts[0][u"messages"_s].toArray();
    QCOMPARE(messages.size(), 2);
    QCOMPARE(messages[1][u"number"_s].toInt(), 2);
    QCOMPARE(messages[1][u"from"_s].toString(), u"Božena Němcová <bozena@example.cz>"_s);
    QCOMPARE(messages[1][u"subject"_s].toString(), u"Schůze výboru v úterý"_s);
    QVERIFY(!messages[1][u"uid"_s].toString().isEmpty());
    QCOMPARE(accounts[1][u"account"_s].toString(), u"Špatné"_s);
    // The failing account carries an error text in place of messages.
    QVERIFY(!accounts[1][u"error"_s].toString().isEmpty());
}

void TestServerCli::deleteAndHeader()
{
    // resetMailbox returns an empty string on success, so a failure shows its reason.
    QCOMPARE(m_env.resetMailbox(u"cli-mazani"_s), QString());
    writeAccounts({account(u"Mazání"_s, u"cli-mazani"_s, u"stls"_s)});

    const CliRun header = cli({u"header"_s, u"--account"_s, u"Mazání"_s, u"2"_s});
    QCOMPARE(header.exitCode, 0);
    QVERIFY2(header.lines.contains(u"From: Tomáš Kovář <tomas.kovar@example.cz>"_s),
             qPrintable(header.lines.join(u'\n')));
    QVERIFY(header.lines.contains(u"Subject: Zpráva č. 2 – porada v pondělí"_s));
    QVERIFY(header.lines.contains(u"Message-ID: <gen-2@example.cz>"_s));
    // With the unique id list printed, a number that now belongs to another message is reported.
    const CliRun other = cli({u"header"_s, u"--account"_s, u"Mazání"_s, u"2:not-its-id"_s});
    // A mismatch is a failure with exit code 1, reported as "account TAB number TAB error".
    QCOMPARE(other.exitCode, 1);
    QVERIFY2(other.lines.value(0).startsWith(u"Mazání\t2\terror\t"_s), qPrintable(other.lines.join(u'\n')));

    // The mailbox holds three messages, so 7 is no message. The error for 7 comes first and the
    // deletions follow in ascending order, 1 and then 3, whatever the order of the arguments; one
    // failure makes the exit code 1 although the other two were deleted.
    const CliRun deleted = cli({u"delete"_s, u"--account"_s, u"Mazání"_s, u"3"_s, u"1"_s, u"7"_s});
    QCOMPARE(deleted.exitCode, 1);
    QCOMPARE(deleted.lines.size(), 3);
    QVERIFY2(deleted.lines[0].startsWith(u"Mazání\t7\terror\t"_s), qPrintable(deleted.lines[0]));
    QCOMPARE(deleted.lines[1], u"Mazání\t1\tdeleted"_s);
    QCOMPARE(deleted.lines[2], u"Mazání\t3\tdeleted"_s);

    // The deletions persisted: only the second message is left.
    const CliRun left = cli({u"list"_s});
    QCOMPARE(left.exitCode, 0);
    QCOMPARE(left.lines.size(), 1);
    QVERIFY2(left.lines[0].endsWith(u"\tZpráva č. 2 – porada v pondělí"_s), qPrintable(left.lines[0]));
}

// One meaning of "new": a waiting message is new until the user has seen it listed (list, list --new, or
// "Souhrn" shown). status counts exactly what list --new then lists; status itself and count change nothing.
// Each step is "COMMAND EXPECTED": status with the count of new messages, list and new (list --new) with the
// subjects they list, count with nothing; "deliver" puts one more message in the mailbox.
void TestServerCli::listNew_data()
{
    QTest::addColumn<QStringList>("steps");
    // waiting is the subject of the message resetMailbox leaves in the mailbox, and delivered is
    // the subject of the message each deliver step adds.
    const QString waiting = posterak::testing::SampleMail::mailbox(u"pamet-cli"_s).messages.at(0).subject;
    const QString delivered = posterak::testing::SampleMail::numbered(401).subject;

    // status shows 1 twice, so status marks nothing as seen; list --new lists the message and
    // afterwards nothing is new.
    QTest::newRow("a new user's first look: what waits is new")
        << QStringList{u"status 1"_s, u"status 1"_s, u"new "_s + waiting, u"status 0"_s, u"new"_s};
    // count leaves the message new, list marks it as seen, and list --new then lists nothing.
    QTest::newRow("what list showed is no longer new")
        << QStringList{u"count"_s, u"list "_s + waiting, u"new"_s, u"status 0"_s};
    // Only the delivered message is new; the full list still shows both, in mailbox order.
    QTest::newRow("delivered mail: status counts it, list --new lists it once")
        << QStringList{u"new "_s + waiting,
                       u"deliver"_s,
                       u"status 1"_s,
                       u"new "_s + delivered,
                       u"status 0"_s,
                       u"new"_s,
                       u"list "_s + waiting + u"|"_s + delivered};
    // A plain list of both messages marks the delivered one as seen too.
    QTest::newRow("delivered mail that list showed")
        << QStringList{u"status 1"_s, u"deliver"_s, u"list "_s + waiting + u"|"_s + delivered, u"status 0"_s, u"new"_s};
}

void TestServerCli::listNew()
{
    QFETCH(QStringList, steps);
    const QString user = u"pamet-cli"_s;
    QCOMPARE(m_env.resetMailbox(user), QString());
    writeAccounts({account(u"Paměť"_s, user, u"stls"_s)});

    for (const QString& step : std::as_const(steps)) {
        // The command is the first word and the expected value is all the rest, so a subject with
        // spaces stays whole.
        const QString command = step.section(u' ', 0, 0);
        const QString expected = step.section(u' ', 1);
        if (command == "deliver"_L1) {
            // The message is written straight into the server's maildir, not through the CLI; an
            // empty result means it was written.
            QCOMPARE(m_env.maildirWriter(user).add(posterak::testing::SampleMail::numbered(401).raw), QString());
            continue;
        }
        // "new" stands for list --new; every other command is passed through unchanged.
        const CliRun run = cli(command == "new"_L1 ? QStringList{u"list"_s, u"--new"_s} : QStringList{command});
        QVERIFY2(run.exitCode == 0, qPrintable(step + u": "_s + run.errors));
        if (command == "status"_L1) {
            // The third column: how many are new.
            QCOMPARE(run.lines.value(0).section(u'\t', 2, 2), expected);
        } else if (command == "list"_L1 || command == "new"_L1) {
            QStringList subjects;
            for (const QString& line : run.lines) {
                // The subject is the fifth column; section takes it to the end of the line.
                subjects.append(line.section(u'\t', 4));
            }
            // With no lines the join gives an empty text, which matches a bare "new" step.
            QCOMPARE(subjects.join(u'|'), expected);
        }
    }
    // The mask keeps the user, group and other bits of Qt's permission flags, so the database must
    // be readable and writable by its user and open to no one else.
    QCOMPARE(QFile::permissions(m_dataDir.filePath(u"mailboxes.sqlite"_s)) & 0x0777,
             QFileDevice::ReadUser | QFileDevice::WriteUser);
}

// list --new --json gives the new message whole, with its number.
void TestServerCli::listNewJson()
{
    const QString user = u"pamet-cli"_s;
    QCOMPARE(m_env.resetMailbox(user), QString());
    writeAccounts({account(u"Paměť"_s, user, u"tls"_s)});
    // The first list marks the waiting message as seen, so the delivered one is the only new
    // message.
    QCOMPARE(cli({u"list"_s}).exitCode, 0);
    const posterak::testing::SampleMessage delivered = posterak::testing::SampleMail::numbered(401);
    QCOMPARE(m_env.maildirWriter(user).add(delivered.raw), QString());

    const CliRun run = cli({u"list"_s, u"--new"_s, u"--json"_s});
    QCOMPARE(run.exitCode, 0);
    const QJsonArray messages =
        QJsonDocument::fromJson(run.lines.join(u'\n').toUtf8()).array().at(0)[u"messages"_s].toArray();
    QCOMPARE(messages.size(), 1);
    // The waiting message keeps number 1, so the delivered one is number 2.
    QCOMPARE(messages[0][u"number"_s].toInt(), 2);
    QCOMPARE(messages[0][u"subject"_s].toString(), delivered.subject);
    QCOMPARE(messages[0][u"from"_s].toString(), delivered.from);
}

// status: one line per active account (name, count, new, time of the check, error), or one JSON object; exit 0
// when every account answered. A first check finds what waits new.
void TestServerCli::statusForStatusBars()
{
    Account wrong = account(u"Špatné"_s, u"novak"_s, u"tls"_s);
    wrong.password = u"spatne"_s;
    writeAccounts({account(u"Práce"_s, u"cli"_s, u"stls"_s), account(u"Prázdný"_s, u"prazdna"_s, u"plain"_s)});

    const CliRun plain = cli({u"status"_s});
    QCOMPARE(plain.exitCode, 0);
    QCOMPARE(plain.lines.size(), 2);
    const QRegularExpression isoTime(u"^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d([+-]\\d\\d:\\d\\d|Z)$"_s);
    const QStringList first = plain.lines[0].split(u'\t');
    QCOMPARE(first.size(), 5);
    // The data folder is fresh, so the first check finds both of Práce's messages new.
    QCOMPARE(first.mid(0, 3), (QStringList{u"Práce"_s, u"2"_s, u"2"_s}));
    QVERIFY2(isoTime.match(first[3]).hasMatch(), qPrintable(first[3]));
    QCOMPARE(first[4], QString());
    QCOMPARE(plain.lines[1].section(u'\t', 0, 2), u"Prázdný\t0\t0"_s);

    // The mailbox database from the first run remains. Práce still has two new messages because
    // status marks nothing as seen, and the totals count only the account that answered.
    writeAccounts({account(u"Práce"_s, u"cli"_s, u"stls"_s), wrong});
    const CliRun json = cli({u"status"_s, u"--json"_s});
    QCOMPARE(json.exitCode, 1);
    QJsonParseError error{};
    const QJsonObject all = QJsonDocument::fromJson(json.lines.join(u'\n').toUtf8(), &error).object();
    QCOMPARE(error.error, QJsonParseError::NoError);
    QCOMPARE(all[u"count"_s].toInt(), 2);
    QCOMPARE(all[u"new"_s].toInt(), 2);
    const QJsonArray accounts = all[u"accounts"_s].toArray();
    QCOMPARE(accounts.size(), 2);
    QCOMPARE(accounts[0][u"account"_s].toString(), u"Práce"_s);
    // An account that answered has a null error, not an empty text.
    QVERIFY(accounts[0][u"error"_s].isNull());
    QVERIFY(isoTime.match(accounts[0][u"checked"_s].toString()).hasMatch());
    QCOMPARE(accounts[1][u"account"_s].toString(), u"Špatné"_s);
    QVERIFY(!accounts[1][u"error"_s].toString().isEmpty());
    // The whole JSON output must be free of the password.
    QVERIFY2(!json.lines.join(u'\n').contains(m_env.password()), "no password on the screen");
}

void TestServerCli::usageErrors_data()
{
    QTest::addColumn<QStringList>("arguments");

    QTest::newRow("delete without --account") << QStringList{u"delete"_s, u"1"_s};
    QTest::newRow("delete without numbers") << QStringList{u"delete"_s, u"--account"_s, u"Práce"_s};
    QTest::newRow("header of two messages") << QStringList{u"header"_s, u"--account"_s, u"Práce"_s, u"1"_s, u"2"_s};
    QTest::newRow("message number zero") << QStringList{u"delete"_s, u"--account"_s, u"Práce"_s, u"0"_s};
    QTest::newRow("not a number") << QStringList{u"header"_s, u"--account"_s, u"Práce"_s, u"první"_s};
    QTest::newRow("number with an empty id") << QStringList{u"delete"_s, u"--account"_s, u"Práce"_s, u"1:"_s};
    QTest::newRow("unknown account") << QStringList{u"count"_s, u"--account"_s, u"Nikdo"_s};
    QTest::newRow("unknown option") << QStringList{u"count"_s, u"--rychle"_s};
    QTest::newRow("time-out not a number") << QStringList{u"count"_s, u"--timeout"_s, u"brzy"_s};
    QTest::newRow("--json only for list and status") << QStringList{u"count"_s, u"--json"_s};
    QTest::newRow("--new only for list") << QStringList{u"status"_s, u"--new"_s};
    QTest::newRow("status takes no arguments") << QStringList{u"status"_s, u"1"_s};
    QTest::newRow("trust without what to do") << QStringList{u"trust"_s};
    QTest::newRow("trust, two things at once") << QStringList{u"trust"_s, u"--list"_s, u"--remove"_s, u"h:110"_s};
    QTest::newRow("trust, an argument") << QStringList{u"trust"_s, u"--list"_s, u"Práce"_s};
    QTest::newRow("trust --remove, not a server") << QStringList{u"trust"_s, u"--remove"_s, u"h:port"_s};
    // Removing a server that has no pin counts as a usage error with exit code 2, not as a failed
    // run.
    QTest::newRow("trust --remove, no pin") << QStringList{u"trust"_s, u"--remove"_s, u"127.0.0.1:110"_s};
    QTest::newRow("trust, unknown account") << QStringList{u"trust"_s, u"--account"_s, u"Nikdo"_s};
}

void TestServerCli::usageErrors()
{
    QFETCH(QStringList, arguments);

    // The account Práce exists, so every failure comes from the arguments alone. Usage errors exit
    // with 2, print nothing on standard output and explain on standard error.
    writeAccounts({account(u"Práce"_s, u"cli"_s, u"stls"_s)});
    const CliRun run = cli(arguments);
    QCOMPARE(run.exitCode, 2);
    QVERIFY(run.lines.isEmpty());
    QVERIFY(!run.errors.isEmpty());
}

// The server's throw-away certificate, trusted by its pin alone (no --ca-file): looked at, refused when not
// confirmed, pinned with --yes for its host and port only, listed and forgotten.
void TestServerCli::trustPinsAndForgets()
{
    writeAccounts({account(u"Práce"_s, u"cli"_s, u"stls"_s), account(u"Zabezpečený"_s, u"cli"_s, u"tls"_s)});
    // The STARTTLS account uses pop3Port, and pins are keyed by host and port written in this
    // form.
    const QString server = u"127.0.0.1:%1"_s.arg(m_env.pop3Port());
    // A confirmed run ends with "account TAB trusted TAB server TAB fingerprint".
    const QString trusted = u"Práce\ttrusted\t%1\t%2"_s.arg(server, fingerprint());

    // Not a terminal and no --yes: shown, never pinned.
    const CliRun asked = cli({u"trust"_s, u"--account"_s, u"Práce"_s}, false);
    // Without --yes the run fails with exit code 1 after showing the certificate, and no pin file
    // is created.
    QCOMPARE(asked.exitCode, 1);
    QVERIFY2(asked.lines.contains(u"SHA-256: "_s + fingerprint()), qPrintable(asked.lines.join(u'\n')));
    QVERIFY(asked.lines.contains(u"Subject: CN=localhost"_s));
    QVERIFY(asked.lines.contains(u"Issuer: CN=Posterak throw-away test CA"_s));
    QVERIFY2(asked.lines.filter(u"Problem: "_s).value(0).contains(u"neznámá autorita"_s),
             qPrintable(asked.lines.join(u'\n')));
    QCOMPARE(asked.lines.last(), u"Práce\tnot trusted\t%1\t%2"_s.arg(server, fingerprint()));
    QVERIFY2(asked.errors.contains(u"--yes"_s), qPrintable(asked.errors));
    QVERIFY(!QFile::exists(pinFile()));

    const CliRun pinned = cli({u"trust"_s, u"--account"_s, u"Práce"_s, u"--yes"_s}, false);
    QCOMPARE(pinned.exitCode, 0);
    QCOMPARE(pinned.lines.last(), trusted);
    // The pin file is created readable and writable by its user only.
    QCOMPARE(QFile::permissions(pinFile()) & 0x0777, QFileDevice::ReadUser | QFileDevice::WriteUser);

    // The pin is for the STLS port: the same server's POP3S port still needs an authority.
    const CliRun counted = cli({u"count"_s}, false);
    QCOMPARE(counted.exitCode, 1);
    // The exit code is 1 because of the TLS account, whose certificate is not pinned.
    QCOMPARE(counted.lines.value(0), u"Práce\t2"_s);
    QVERIFY2(counted.lines.value(1).startsWith(u"Zabezpečený\terror\t"_s), qPrintable(counted.lines.value(1)));

    const CliRun again = cli({u"trust"_s, u"--account"_s, u"Práce"_s}, false);
    // Once the certificate is pinned, trust succeeds without --yes and reports its status as
    // pinned.
    QCOMPARE(again.exitCode, 0);
    QVERIFY(again.lines.contains(u"Status: pinned"_s));
    QCOMPARE(again.lines.last(), trusted);

    // An authority vouches for the certificate of the POP3S port: a pin is not offered without saying so.
    const CliRun vouched = cli({u"trust"_s, u"--account"_s, u"Zabezpečený"_s});
    QCOMPARE(vouched.exitCode, 1);
    QVERIFY(vouched.lines.contains(u"Status: trusted by the certificate authorities"_s));
    QVERIFY2(vouched.lines.contains(
                 u"Note: Tento certifikát ověřila certifikační autorita, které systém důvěřuje: důvěřovat mu zvlášť "
                 u"není potřeba. Důvěřovaný certifikát se navíc odmítne, až ho server obnoví, dokud nebudete "
                 u"důvěřovat i novému."_s),
             qPrintable(vouched.lines.join(u'\n')));

    const CliRun listed = cli({u"trust"_s, u"--list"_s});
    QCOMPARE(listed.exitCode, 0);
    // Only the STARTTLS port was pinned, so the list holds one "server TAB fingerprint" line.
    QCOMPARE(listed.lines, QStringList{server + u'\t' + fingerprint()});

    const CliRun removed = cli({u"trust"_s, u"--remove"_s, server});
    QCOMPARE(removed.exitCode, 0);
    QCOMPARE(removed.lines, QStringList{server + u"\tremoved"_s});
    // After the removal no pin is left, and without --ca-file the STARTTLS account fails again.
    QVERIFY(cli({u"trust"_s, u"--list"_s}).lines.isEmpty());
    QCOMPARE(cli({u"count"_s, u"--account"_s, u"Práce"_s}, false).exitCode, 1);
}

// Pinned to the certificate the server had before: refused with both fingerprints, until the user pins the new one.
void TestServerCli::trustChangedCertificate()
{
    writeAccounts({account(u"Práce"_s, u"cli"_s, u"stls"_s)});
    // A fingerprint in the same colon-separated form that the test expects to differ from the
    // server's, so the pin no longer matches the certificate.
    const QString before =
        u"00:11:22:33:44:55:66:77:88:99:AA:BB:CC:DD:EE:FF:00:11:22:33:44:55:66:77:88:99:AA:BB:CC:DD:EE:FF"_s;
    // The pin is written through CertificatePins itself, not through the CLI.
    QVERIFY_OK(CertificatePins::open(pinFile())->pin(u"127.0.0.1"_s, m_env.pop3Port(), before));

    // Also when the new certificate's authority is trusted.
    const CliRun counted = cli({u"count"_s});
    QCOMPARE(counted.exitCode, 1);
    const QString line = counted.lines.value(0);
    QVERIFY2(line.startsWith(u"Práce\terror\t"_s) && line.contains(u"změnil"_s), qPrintable(line));
    QVERIFY2(line.contains(before) && line.contains(fingerprint()), qPrintable(line));
    // The authority given with --ca-file vouches for the new one: most likely the administrator renewed it.
    QVERIFY2(line.contains(u"; nový certifikát ale ověřila certifikační autorita, které systém důvěřuje (Posterak "
                           u"throw-away test CA), takže ho nejspíš jen obnovil správce serveru"_s),
             qPrintable(line));

    // Confirming with --yes replaces the old pin and shows it; afterwards count succeeds without
    // --ca-file.
    const CliRun replaced = cli({u"trust"_s, u"--account"_s, u"Práce"_s, u"--yes"_s}, false);
    QCOMPARE(replaced.exitCode, 0);
    QVERIFY(replaced.lines.contains(u"Pinned SHA-256: "_s + before));
    QCOMPARE(cli({u"count"_s}, false).lines, QStringList{u"Práce\t2"_s});
}

// A pin file that cannot be used stops every command that needs it, and is left as it was.
void TestServerCli::unusablePinFile()
{
    writeAccounts({account(u"Práce"_s, u"cli"_s, u"stls"_s)});
    // A line with a host and a port but no fingerprint.
    const QByteArray damaged = "127.0.0.1 " + QByteArray::number(m_env.pop3Port()) + "\n";
    QVERIFY(posterak::testing::writeFile(pinFile(), damaged));
    const QList<QStringList> commands{{u"count"_s},
                                      {u"trust"_s, u"--list"_s},
                                      {u"trust"_s, u"--account"_s, u"Práce"_s, u"--yes"_s},
                                      {u"trust"_s, u"--remove"_s, u"127.0.0.1:%1"_s.arg(m_env.pop3Port())}};
    // Counting, listing, pinning and removing all exit with 2 and print nothing on standard
    // output.
    for (const QStringList& command : commands) {
        const CliRun run = cli(command);
        QCOMPARE(run.exitCode, 2);
        QVERIFY(run.lines.isEmpty());
        QVERIFY2(run.errors.contains(u"poškozený (řádek 1)"_s), qPrintable(run.errors));
    }
    // The file must be left byte for byte as it was, even by the commands that would have written
    // it.
    QCOMPARE(posterak::testing::readFile(pinFile()), damaged);
}

// A pop3:// account on a server that offers STLS went in the clear because the account asks for it, and the note
// says so rather than blame the server.
void TestServerCli::plainByChoice()
{
    writeAccounts({account(u"Doma"_s, u"cli"_s, u"plain"_s), account(u"Práce"_s, u"cli"_s, u"stls"_s)});
    const CliRun run = cli({u"count"_s});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.errors, u"posterak-cli: Doma: Přihlášení nebylo šifrováno (účet je nastaven na nešifrované spojení "
                         u"pop3://).\n"_s);
    // cli() cannot set POSTERAK_LANG, so this run builds its own environment; with "en" the same
    // note comes in English.
    QProcess english;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"POSTERAK_DATA_DIR"_s, m_dataDir.path());
    environment.insert(u"POSTERAK_LANG"_s, u"en"_s);
    english.setProcessEnvironment(environment);
    english.start(QStringLiteral(POSTERAK_CLI),
                  {u"count"_s, u"--account"_s, u"Doma"_s, u"--ca-file"_s, m_env.caFile()});
    QVERIFY(english.waitForFinished(60000));
    QCOMPARE(QString::fromUtf8(english.readAllStandardError()),
             u"posterak-cli: Doma: The login was not encrypted (the account asks for an unencrypted connection, "
             u"pop3://).\n"_s);
}

// Two runs at once, one over STLS and one over TLS from the first byte, each learn the server; the file keeps
// what both learnt.
void TestServerCli::tlsMemoryOfTwoRuns()
{
    // init does not clear this file, so the test removes it itself.
    const QString file = m_dataDir.filePath(u"tls-servers.txt"_s);
    QFile::remove(file);
    writeAccounts({account(u"Práce"_s, u"cli"_s, u"stls"_s), account(u"Zabezpečený"_s, u"cli"_s, u"tls"_s)});
    QList<QProcess*> runs;
    // Both runs are started before either is awaited, so they run at the same time and both update
    // the file.
    for (const QString& name : {u"Práce"_s, u"Zabezpečený"_s}) {
        // With the test object as parent, a run that a failing check leaves undeleted is still
        // freed.
        auto* process = new QProcess(this);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"POSTERAK_DATA_DIR"_s, m_dataDir.path());
        process->setProcessEnvironment(environment);
        process->start(QStringLiteral(POSTERAK_CLI),
                       {u"count"_s, u"--account"_s, name, u"--ca-file"_s, m_env.caFile()});
        runs.append(process);
    }
    for (QProcess* process : runs) {
        QVERIFY(process->waitForFinished(60000));
        QCOMPARE(process->exitCode(), 0);
        delete process;
    }
    // The file keeps one "host SPACE port" line for each port, in ascending order of port
    // whichever run ended first, so neither run's write was lost.
    QCOMPARE(posterak::testing::readFile(file),
             u"127.0.0.1 %1\n127.0.0.1 %2\n"_s.arg(std::min(m_env.pop3Port(), m_env.pop3sPort()))
                 .arg(std::max(m_env.pop3Port(), m_env.pop3sPort()))
                 .toLatin1());
}

// Unlike the other two tests, this one creates a QCoreApplication.
QTEST_GUILESS_MAIN(TestServerCli)
#include "tst_servercli.moc"
