// Unique ids a real server will not give (a backslash, more than RFC 1939's 70 characters) through posterak-cli:
// JSON carries each id exactly, the text output escapes it, the memory holds it bounded, and the bounded form
// still finds its message.
#include "FakePop3Server.h"
#include "ResultCheck.h"
#include "base/accounts/AccountFile.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace Qt::StringLiterals;
using posterak::Account;
using posterak::AccountFile;
using posterak::test::FakePop3Server;

namespace {

// A backslash, which the text output has to escape so it can't be mistaken for an escape itself.
const QByteArray BACKSLASH_UID = "a\\b";
// 10 × 10 = 100 characters, above the 70 allowed, so the client keeps and prints only a bounded
// form.
const QByteArray LONG_UID = QByteArray("0123456789").repeated(10);
// Its first 54 characters and the first 16 hexadecimal digits of its SHA-256: 70 in all.
const QString LONG_UID_BOUNDED = u"0123456789012345678901234567890123456789012345678901239cfe7faff7054298"_s;

// Greeting, a CAPA that lists USER, UIDL and TOP, then USER and PASS with the credentials
// writeAccount() stores. Returns the server so callers can chain further steps.
FakePop3Server& login(FakePop3Server& server)
{
    return server.send("+OK ready\r\n")
        .expect("CAPA")
        .send("+OK\r\nUSER\r\nUIDL\r\nTOP\r\n.\r\n")
        .expect("USER jana")
        .send("+OK\r\n")
        .expect("PASS heslo")
        .send("+OK\r\n");
}

// The full listing in order: STAT, UIDL, LIST, TOP n 0 for each message, then QUIT. Sizes of 100
// and 200 let listed() order the stored rows by size.
void scriptListing(FakePop3Server& server)
{
    login(server)
        .expect("STAT")
        .send("+OK 2 300\r\n")
        .expect("UIDL")
        .send("+OK\r\n1 " + BACKSLASH_UID + "\r\n2 " + LONG_UID + "\r\n.\r\n")
        .expect("LIST")
        .send("+OK\r\n1 100\r\n2 200\r\n.\r\n")
        .expect("TOP 1 0")
        .send("+OK\r\nFrom: jan@example.cz\r\nSubject: Faktura\r\n\r\n.\r\n")
        .expect("TOP 2 0")
        .send("+OK\r\nFrom: eva@example.cz\r\nSubject: Porada\r\n\r\n.\r\n")
        .expect("QUIT")
        .send("+OK\r\n")
        .close();
}

} // namespace

class TestCliUniqueIds : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void listed_data();
    void listed();
    void boundedIdFindsItsMessage();

private:
    // Runs posterak-cli on the data folder while the event loop serves the fake server; its standard output.
    QString cli(const QStringList& arguments, int* exitCode);
    void writeAccount(const FakePop3Server& server);

    // Recreated by init() before each test function and row, so no memory or account carries over.
    std::unique_ptr<QTemporaryDir> m_dataDir;
};

void TestCliUniqueIds::init()
{
    m_dataDir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dataDir->isValid());
}

// A single account "A" pointing at the fake server's address.
void TestCliUniqueIds::writeAccount(const FakePop3Server& server)
{
    QVERIFY_OK(AccountFile::write(m_dataDir->filePath(u"ucty.dat"_s),
                                  {{u"A"_s, u"pop3://"_s + server.address(), u"jana"_s, u"heslo"_s, u"5"_s, true}}));
}

// The data folder is passed through POSTERAK_DATA_DIR. The fake server lives in this thread, so
// instead of a blocking wait the loop serves events in 20 ms slices, for up to 30 s. On a failed
// start or an overrun, `exitCode` stays -1 and the output is empty; an overrunning process is also
// killed.
QString TestCliUniqueIds::cli(const QStringList& arguments, int* exitCode)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"POSTERAK_DATA_DIR"_s, m_dataDir->path());
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(POSTERAK_CLI), arguments);
    *exitCode = -1;
    if (!process.waitForStarted(10000)) {
        return {};
    }
    QElapsedTimer clock;
    clock.start();
    while (process.state() != QProcess::NotRunning && clock.elapsed() < 30000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    *exitCode = process.exitCode();
    return QString::fromUtf8(process.readAllStandardOutput());
}

void TestCliUniqueIds::listed_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("uids"); // as the output gives them

    // In text, the id is the third tab-separated field, and the backslash appears as the four
    // characters \x5c.
    QTest::newRow("text: unprintable bytes and the backslash escaped")
        << QStringList{u"list"_s} << QStringList{u"a\\x5cb"_s, LONG_UID_BOUNDED};
    QTest::newRow("JSON: each id exactly")
        << QStringList{u"list"_s, u"--json"_s} << QStringList{u"a\\b"_s, LONG_UID_BOUNDED};
}

void TestCliUniqueIds::listed()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, uids);
    FakePop3Server server;
    scriptListing(server);
    QVERIFY(server.listen());
    writeAccount(server);

    int exitCode = -1;
    const QString output = cli(arguments, &exitCode);
    QCOMPARE(server.mismatch(), QString());
    QCOMPARE(exitCode, 0);
    QStringList shown;
    // The JSON is an array with one entry per account; the ids are read from the first entry's
    // messages.
    if (arguments.contains(u"--json"_s)) {
        const QJsonArray messages = QJsonDocument::fromJson(output.toUtf8()).array().at(0)[u"messages"_s].toArray();
        for (const QJsonValue& message : messages) {
            shown.append(message[u"uid"_s].toString());
        }
    } else {
        for (const QString& line : output.split(u'\n', Qt::SkipEmptyParts)) {
            shown.append(line.section(u'\t', 2, 2));
        }
    }
    QCOMPARE(shown, uids);

    // The memory holds the ids as the server gave them, the long one bounded.
    {
        // A separately named connection to the client's SQLite file, so the default connection
        // isn't touched. Sorting by size puts message 1 (100) before message 2 (200).
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"look"_s);
        db.setDatabaseName(m_dataDir->filePath(u"mailboxes.sqlite"_s));
        QVERIFY(db.open());
        QSqlQuery query(u"SELECT uid FROM message ORDER BY size"_s, db);
        QStringList held;
        while (query.next()) {
            held.append(QString::fromLatin1(query.value(0).toByteArray()));
        }
        QCOMPARE(held, (QStringList{u"a\\b"_s, LONG_UID_BOUNDED}));
    }
    // Called after the block, once `db` and `query` are gone, so no handle to the connection is
    // still alive.
    QSqlDatabase::removeDatabase(u"look"_s);
}

// The bounded id as list printed it: the server's id of that number is read the same way, and matches.
void TestCliUniqueIds::boundedIdFindsItsMessage()
{
    // Deleting by number and bounded id: the client asks only UIDL 2, bounds the server's id the
    // same way, finds it equal and sends DELE 2. No LIST or TOP is expected.
    FakePop3Server server;
    login(server)
        .expect("STAT")
        .send("+OK 2 300\r\n")
        .expect("UIDL 2")
        .send("+OK 2 " + LONG_UID + "\r\n")
        .expect("DELE 2")
        .send("+OK\r\n")
        .expect("QUIT")
        .send("+OK\r\n")
        .close();
    QVERIFY(server.listen());
    writeAccount(server);

    int exitCode = -1;
    const QString output = cli({u"delete"_s, u"--account"_s, u"A"_s, u"2:"_s + LONG_UID_BOUNDED}, &exitCode);
    QCOMPARE(server.mismatch(), QString());
    // One line for each message handled: the account, the number and the outcome.
    QCOMPARE(output, u"A\t2\tdeleted\n"_s);
    QCOMPARE(exitCode, 0);
}

QTEST_GUILESS_MAIN(TestCliUniqueIds)
#include "tst_cliuniqueids.moc"
