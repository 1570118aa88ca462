/*
 * Tests MemoryStore and MailboxMemory. MemoryStore keeps, in an SQLite file, each mailbox's state
 * and its messages, keyed by server and user. MailboxMemory runs that memory on a thread of its
 * own and answers through callbacks. The tests cover applying news, recording failures, marking
 * and forgetting messages, and dropping removed accounts. They also cover file permissions,
 * setting aside a damaged or too-new file, upgrading an older schema, and falling back to a memory
 * for this run when another program locks the file. init runs before every test and gives each one
 * a fresh directory, so no test sees another's file.
 */
#include "TestFiles.h"
#include "base/memory/MailboxMemory.h"
#include "engine/memory/MemoryStore.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace Qt::StringLiterals;
using namespace posterak;

namespace {

// Both ids share a server and differ only in the user, so the tests can show that the two memories
// are kept apart.
const MailboxId NOVAK{u"pop3s://pošta.example"_s, u"novak"_s};
const MailboxId SVOBODA{u"pop3s://pošta.example"_s, u"svoboda"_s};
constexpr qint64 WHEN = 1'750'000'000'000;

RememberedMessage message(const QString& uid, qint64 size, const QString& subject = {})
{
    RememberedMessage m;
    m.uid = uid;
    m.size = size;
    // firstSeen is 1000 before WHEN, so a read can tell the stored first-seen time from the time
    // of the check.
    m.firstSeen = WHEN - 1000;
    // A message has a header only when it has a subject, and then it gets a sender and a date as
    // well.
    m.headerRead = !subject.isEmpty();
    m.subject = subject;
    m.from = subject.isEmpty() ? QString() : u"Jiří Dvořák <jiri@example.cz>"_s;
    m.date = subject.isEmpty() ? QString() : u"Tue, 2 Sep 2025 08:00:00 +0200"_s;
    return m;
}

MailboxNews newsOf(int count, const QList<RememberedMessage>& written, const QStringList& removed = {})
{
    MailboxNews news;
    news.count = count;
    // The size is 100 per message, so a count of 2 is read back as 200.
    news.size = count * 100;
    news.listed = true;
    news.written = written;
    news.removed = removed;
    return news;
}

QStringList uids(const RememberedMailbox& mailbox)
{
    QStringList list = mailbox.messages.keys();
    list.sort();
    return list;
}

} // namespace

class TestMemoryStore : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();

    void remembersAcrossRestarts();
    void failedCheckKeepsTheMessages();
    void marksAndForgets();
    void accountsRemovedAreDropped();
    void fileIsPrivate();
    void damagedFileIsSetAside_data();
    void damagedFileIsSetAside();
    void versionsOfTheFile_data();
    void versionsOfTheFile();
    void lockedFileGivesAMemoryForThisRun();
    void rowsFromAnotherThread();
    void openedAtFirstRequest();

private:
    QString path() const { return m_dir->filePath(QString::fromLatin1(MailboxMemory::FILE_NAME)); }

    // The unique_ptr lets init replace the directory before each test. The old QTemporaryDir
    // removes its files when it is destroyed.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestMemoryStore::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestMemoryStore::remembersAcrossRestarts()
{
    {
        MemoryStore store(path());
        store.apply(NOVAK, newsOf(2, {message(u"a\x01\xff"_s, 100, u"Faktura č. 7"_s), message(u"b"_s, 200)}), WHEN);
        // isPersistent is true here because the file could be opened and written.
        QVERIFY(store.isPersistent());
    }
    MemoryStore store(path());
    // The second argument asks for the headers too. A read without it leaves the subject empty.
    const RememberedMailbox mailbox = store.mailbox(NOVAK, true);
    QVERIFY(mailbox.known);
    QVERIFY(mailbox.listed);
    QCOMPARE(mailbox.count, 2);
    QCOMPARE(mailbox.size, 200);
    QCOMPARE(mailbox.checkedAt, WHEN);
    QCOMPARE(mailbox.error, QString());
    // Unique ids are bytes, kept exactly.
    QCOMPARE(uids(mailbox), (QStringList{u"a\x01\xff"_s, u"b"_s}));
    const RememberedMessage& a = mailbox.messages[u"a\x01\xff"_s];
    QCOMPARE(a.size, 100);
    QCOMPARE(a.firstSeen, WHEN - 1000);
    QVERIFY(a.headerRead);
    QCOMPARE(a.subject, u"Faktura č. 7"_s);
    QCOMPARE(a.from, u"Jiří Dvořák <jiri@example.cz>"_s);
    // Without headers, a read leaves them out.
    QCOMPARE(store.mailbox(NOVAK).messages[u"a\x01\xff"_s].subject, QString());
    // Another mailbox of the same server is another memory.
    QVERIFY(!store.mailbox(SVOBODA).known);
}

void TestMemoryStore::failedCheckKeepsTheMessages()
{
    MemoryStore store(path());
    store.apply(NOVAK, newsOf(1, {message(u"a"_s, 100)}), WHEN);
    // recordFailure keeps the remembered messages and count, and sets only the check time and the
    // error text.
    store.recordFailure(NOVAK, WHEN + 60000, u"Server neodpověděl včas."_s);
    store.recordFailure(SVOBODA, WHEN + 60000, u"Spojení odmítnuto."_s);

    const RememberedMailbox novak = store.mailbox(NOVAK);
    QVERIFY(novak.known);
    QCOMPARE(uids(novak), QStringList{u"a"_s});
    QCOMPARE(novak.count, 1);
    QCOMPARE(novak.checkedAt, WHEN + 60000);
    QCOMPARE(novak.error, u"Server neodpověděl včas."_s);
    // A mailbox that never answered is still unknown: its first successful check will learn it.
    const RememberedMailbox svoboda = store.mailbox(SVOBODA);
    // A failure recorded for a mailbox never applied leaves it unknown but still stores its error.
    QVERIFY(!svoboda.known);
    QCOMPARE(svoboda.error, u"Spojení odmítnuto."_s);

    // The next success clears the error.
    store.apply(NOVAK, newsOf(1, {}), WHEN + 120000);
    QCOMPARE(store.mailbox(NOVAK).error, QString());
}

void TestMemoryStore::marksAndForgets()
{
    MemoryStore store(path());
    store.apply(NOVAK, newsOf(3, {message(u"a"_s, 1), message(u"b"_s, 2), message(u"c"_s, 3)}), WHEN);
    store.apply(SVOBODA, newsOf(1, {message(u"a"_s, 1)}), WHEN);

    // In order: "b" is marked seen, every message of NOVAK is marked announced, "c" is forgotten,
    // and then the news removes "a" and writes "d".
    store.markSeen(NOVAK, {u"b"_s});
    store.markAnnounced(NOVAK);
    store.forget(NOVAK, {u"c"_s});
    store.apply(NOVAK, newsOf(2, {message(u"d"_s, 4)}, {u"a"_s}), WHEN + 1);

    const RememberedMailbox novak = store.mailbox(NOVAK);
    QCOMPARE(uids(novak), (QStringList{u"b"_s, u"d"_s}));
    QVERIFY(novak.messages[u"b"_s].announced);
    QVERIFY(novak.messages[u"b"_s].seen);
    // "d" arrived after markAnnounced, so it is neither announced nor seen.
    QVERIFY(!novak.messages[u"d"_s].announced);
    QVERIFY(!novak.messages[u"d"_s].seen);
    // The same unique id in another mailbox is another message.
    const RememberedMailbox svoboda = store.mailbox(SVOBODA);
    // markAnnounced only touched NOVAK, so SVOBODA's "a" stays unannounced.
    QVERIFY(!svoboda.messages[u"a"_s].announced);
}

void TestMemoryStore::accountsRemovedAreDropped()
{
    MemoryStore store(path());
    store.apply(NOVAK, newsOf(1, {message(u"a"_s, 1)}), WHEN);
    store.apply(SVOBODA, newsOf(1, {message(u"a"_s, 1)}), WHEN);

    // The list may name a mailbox that was never stored. Every stored mailbox not on it is
    // dropped.
    store.keepOnly({SVOBODA, {u"jiny"_s, u"server"_s}});

    QVERIFY(!store.mailbox(NOVAK).known);
    QCOMPARE(store.mailbox(NOVAK).messages.size(), 0);
    QVERIFY(store.mailbox(SVOBODA).known);
    // A separate connection, named "check", reads the file directly to show that the dropped
    // mailbox's message rows are gone too.
    QSqlDatabase check = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"check"_s);
    {
        check.setDatabaseName(path());
        QVERIFY(check.open());
        QSqlQuery query(u"SELECT count(*) FROM message"_s, check);
        QVERIFY(query.next());
        // Only SVOBODA's one message is left.
        QCOMPARE(query.value(0).toInt(), 1);
    }
    // The query is destroyed by the closing brace before close. The handle is then emptied before
    // removeDatabase, since Qt warns when a connection is removed while still in use.
    check.close();
    check = {};
    QSqlDatabase::removeDatabase(u"check"_s);
}

void TestMemoryStore::fileIsPrivate()
{
    MemoryStore store(path());
    store.apply(NOVAK, newsOf(1, {message(u"a"_s, 1)}), WHEN);
    // The file has read and write only for its owner. The WAL and shared-memory side files are
    // checked only if SQLite left them.
    QCOMPARE_USER_MODE(path(), QFileDevice::ReadUser | QFileDevice::WriteUser);
    for (const QString& suffix : {u"-wal"_s, u"-shm"_s}) {
        if (QFile::exists(path() + suffix)) {
            QCOMPARE_USER_MODE(path() + suffix, QFileDevice::ReadUser | QFileDevice::WriteUser);
        }
    }
}

void TestMemoryStore::damagedFileIsSetAside_data()
{
    QTest::addColumn<QByteArray>("content");
    // 300 copies of a line of text give a file that SQLite cannot read as a database.
    QTest::newRow("not a database") << QByteArray("Toto není databáze.\n").repeated(300);
    // An empty row stands for the second case, which the test builds from a real file.
    QTest::newRow("a database whose pages are garbage") << QByteArray();
}

void TestMemoryStore::damagedFileIsSetAside()
{
    QFETCH(QByteArray, content);
    if (content.isEmpty()) {
        {
            MemoryStore store(path());
            for (int i = 0; i < 50; ++i) {
                store.apply({u"server"_s, QString::number(i)}, newsOf(1, {message(u"x"_s, i)}), WHEN);
            }
        }
        // Keep SQLite's header, overwrite every page after the first.
        const QByteArray whole = testing::readFile(path());
        QVERIFY(whole.size() > 4096);
        content = whole.first(4096) + QByteArray(whole.size() - 4096, '\x5a');
        // The side files are removed so that only the damaged main file is opened.
        QFile::remove(path() + u"-wal"_s);
        QFile::remove(path() + u"-shm"_s);
    }
    QVERIFY(testing::writeFile(path(), content));

    MemoryStore store(path());
    // open() makes the store open its file now, so the setting aside can be checked before any
    // read.
    store.open();
    QVERIFY(store.isPersistent());
    // The damaged file is moved next to the memory with ".damaged" added, its bytes unchanged.
    QCOMPARE(store.setAsidePath(), path() + u".damaged"_s);
    QCOMPARE(testing::readFile(store.setAsidePath()), content);
    // A fresh memory: it works and knows nothing, and knows that it lost what it knew.
    QVERIFY(!store.mailbox({u"server"_s, u"1"_s}).known);
    // An unknown mailbox is marked lost after the damage, so its first check learns quietly
    // instead of announcing old mail.
    QVERIFY(store.mailbox({u"server"_s, u"1"_s}).lost);
    store.apply(NOVAK, newsOf(1, {message(u"a"_s, 1)}), WHEN);
    QCOMPARE(uids(store.mailbox(NOVAK)), QStringList{u"a"_s});
    // A mailbox that has been applied since the damage is known, and no longer lost.
    QVERIFY(!store.mailbox(NOVAK).lost);
    // Also for the next run, until the accounts change: a mailbox unknown after that is a new account's.
    MemoryStore again(path());
    // The lost mark is stored in the file, so a new store on the same path still reports it.
    QVERIFY(again.mailbox(SVOBODA).lost);
    again.keepOnly({NOVAK, SVOBODA});
    QVERIFY(!again.mailbox(SVOBODA).lost);
    // Once keepOnly has run, the lost mark is cleared in the file as well, not only in this store.
    QVERIFY(!MemoryStore(path()).mailbox(SVOBODA).lost);
}

// A file of the previous version keeps what it knew and is brought up to date in place; a file a later version
// wrote is one this program cannot use, and is set aside like a damaged one.
void TestMemoryStore::versionsOfTheFile_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<bool>("kept");
    QTest::newRow("the previous version's file") << 1 << true;
    QTest::newRow("a later version's file") << 9 << false;
}

void TestMemoryStore::versionsOfTheFile()
{
    QFETCH(int, version);
    QFETCH(bool, kept);
    {
        // The previous version's schema, as it wrote it.
        QSqlDatabase old = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"old"_s);
        old.setDatabaseName(path());
        QVERIFY(old.open());
        for (const QString& statement : {
                 u"CREATE TABLE mailbox (id INTEGER PRIMARY KEY, server TEXT NOT NULL, user TEXT NOT NULL,"
                 u" known INTEGER NOT NULL DEFAULT 0, count INTEGER NOT NULL DEFAULT 0,"
                 u" size INTEGER NOT NULL DEFAULT 0, listed INTEGER NOT NULL DEFAULT 0,"
                 u" checked_at INTEGER NOT NULL DEFAULT 0, error TEXT NOT NULL DEFAULT '', UNIQUE (server, user))"_s,
                 u"CREATE TABLE message (mailbox INTEGER NOT NULL REFERENCES mailbox (id) ON DELETE CASCADE,"
                 u" uid BLOB NOT NULL, size INTEGER NOT NULL, first_seen INTEGER NOT NULL,"
                 u" announced INTEGER NOT NULL, seen INTEGER NOT NULL, header INTEGER NOT NULL, sender TEXT,"
                 u" subject TEXT, date TEXT, PRIMARY KEY (mailbox, uid)) WITHOUT ROWID"_s,
                 u"INSERT INTO mailbox VALUES (1, 'pop3s://pošta.example', 'novak', 1, 2, 300, 1, 5, '')"_s,
                 u"INSERT INTO message VALUES (1, CAST('a' AS BLOB), 100, 4, 1, 1, 1, 'Jan', 'Faktura', 'Po')"_s,
                 u"INSERT INTO message VALUES (1, CAST('b' AS BLOB), 200, 4, 1, 0, 0, NULL, NULL, NULL)"_s,
                 u"PRAGMA user_version = %1"_s.arg(version),
             }) {
            QSqlQuery query(old);
            QVERIFY2(query.exec(statement), qPrintable(statement));
        }
        old.close();
    }
    // The database handle went out of scope with the braces, so the connection can be removed
    // without a warning.
    QSqlDatabase::removeDatabase(u"old"_s);

    MemoryStore store(path());
    const RememberedMailbox novak = store.mailbox(NOVAK, true);
    // A set-aside path is given exactly when the file was not kept.
    QCOMPARE(store.setAsidePath().isEmpty(), kept);
    QCOMPARE(novak.known, kept);
    QCOMPARE(novak.lost, !kept);
    if (kept) {
        QCOMPARE(uids(novak), (QStringList{u"a"_s, u"b"_s}));
        QCOMPARE(novak.messages[u"a"_s].subject, u"Faktura"_s);
        QVERIFY(novak.messages[u"a"_s].seen);
        QVERIFY(!novak.messages[u"b"_s].seen);
        QVERIFY(!store.mailbox(SVOBODA).lost);
    }
    // Either way the file is of this version now, and works.
    store.markSeen(NOVAK, {u"b"_s});
    // When the file was set aside, NOVAK has no "b". value() then gives a default message, whose
    // seen is false.
    QCOMPARE(store.mailbox(NOVAK).messages.value(u"b"_s).seen, kept);
}

void TestMemoryStore::lockedFileGivesAMemoryForThisRun()
{
    {
        MemoryStore store(path());
        store.apply(NOVAK, newsOf(1, {message(u"a"_s, 1)}), WHEN);
    }
    // Another program holds the file with an exclusive lock for longer than a writer waits.
    QSqlDatabase holder = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"holder"_s);
    holder.setDatabaseName(path());
    QVERIFY(holder.open());
    // The exclusive locking mode with an exclusive transaction keeps other connections from
    // reading or writing the file.
    QSqlQuery(u"PRAGMA locking_mode = EXCLUSIVE"_s, holder);
    QSqlQuery(u"BEGIN EXCLUSIVE"_s, holder);

    {
        MemoryStore store(path());
        store.open();
        // The store cannot use the file, so it works in a memory that lasts only this run.
        QVERIFY(!store.isPersistent());
        // A locked file is not damaged, so it is not set aside, and no mailbox is marked lost.
        QCOMPARE(store.setAsidePath(), QString());
        // Nothing was lost: the mail this run finds is news.
        QVERIFY(!store.mailbox(SVOBODA).lost);
        store.apply(SVOBODA, newsOf(1, {message(u"b"_s, 1)}), WHEN);
        QCOMPARE(uids(store.mailbox(SVOBODA)), QStringList{u"b"_s});
    }

    QSqlQuery(u"ROLLBACK"_s, holder);
    holder.close();
    holder = {};
    QSqlDatabase::removeDatabase(u"holder"_s);
    // The file was left as it was.
    MemoryStore store(path());
    QCOMPARE(uids(store.mailbox(NOVAK)), QStringList{u"a"_s});
    QVERIFY(!store.mailbox(SVOBODA).known);
}

// The program's memory works on a thread of its own; answers come back in the order asked, after the writes
// asked for before them.
void TestMemoryStore::rowsFromAnotherThread()
{
    MailboxMemory memory(path());
    // Answers are delivered through this context object, and only while it exists.
    QObject context;
    memory.apply(NOVAK, newsOf(2, {message(u"a"_s, 1), message(u"b"_s, 2)}), WHEN);
    memory.markSeen(NOVAK, {u"a"_s});
    std::optional<RememberedMailbox> read;
    memory.read(NOVAK, false, &context, [&](const RememberedMailbox& mailbox) { read = mailbox; });
    QVERIFY(!read); // never from inside the call
    // QTRY_VERIFY runs the event loop until the queued answer arrives.
    QTRY_VERIFY(read.has_value());
    QCOMPARE(uids(*read), (QStringList{u"a"_s, u"b"_s}));
    // The read was asked for after markSeen, so it sees the mark.
    QVERIFY(read->messages[u"a"_s].seen);

    // An answer whose context is gone is dropped.
    bool called = false;
    {
        QObject gone;
        // gone is destroyed at the closing brace, before the answer can be delivered.
        memory.read(NOVAK, false, &gone, [&](const RememberedMailbox&) { called = true; });
    }
    bool done = false;
    // whenDone is asked for after the dropped read. Once done is set, that read's answer would
    // already have come.
    memory.whenDone(&context, [&] { done = true; });
    QTRY_VERIFY(done);
    QVERIFY(!called);
}

// A program that sits in the tray and checks nothing pays for no thread, no SQL driver and no file.
void TestMemoryStore::openedAtFirstRequest()
{
    {
        MailboxMemory unused(path());
    }
    // A MailboxMemory destroyed without requests never creates the file.
    QVERIFY(!QFile::exists(path()));

    MailboxMemory memory(path());
    QObject context;
    bool done = false;
    // The first request, even one with no read or write, opens the memory and creates the file.
    memory.whenDone(&context, [&] { done = true; });
    QTRY_VERIFY(done);
    QVERIFY(QFile::exists(path()));
}

QTEST_GUILESS_MAIN(TestMemoryStore)
#include "tst_memorystore.moc"
