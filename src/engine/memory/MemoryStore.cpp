/*
 * Keeps each mailbox's last check and its message records in a SQLite file through Qt's SQL
 * module, under a connection name that belongs to this store alone. open() creates the file for
 * its owner only, connects, and prepares or upgrades the schema. A damaged file is renamed aside
 * with its WAL and SHM files and replaced by a fresh one, and when no file can be used the store
 * falls back to an in-memory database for the run. Writes go through transact(), which opens
 * lazily and rolls back on failure. run() flags damage that any query meets, so that settle()
 * starts afresh once the transaction's handles are gone. The learn_quietly row makes read() report
 * unknown mailboxes of a restarted memory as lost, until keepOnly() clears it.
 */
#include "engine/memory/MemoryStore.h"

#include <QAtomicInteger>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

using namespace Qt::StringLiterals;

namespace posterak {

namespace {

// 1: mailboxes and messages; 2: the memory's own state (whether it lost what it knew). A file of version 1 is
// brought to 2 in place; a file of a version this program does not know is set aside like a damaged one.
constexpr int SCHEMA_VERSION = 2;
// The oldest schema whose tables can be read and brought up to SCHEMA_VERSION in place.
constexpr int OLDEST_READABLE_VERSION = 1;
// Another process (posterak-cli beside the program) may hold the file for a short write; wait that long for it.
constexpr int BUSY_TIMEOUT_MS = 2000;

// SQLite's primary result codes (sqlite3.h) for a damaged file, as Qt gives them in
// QSqlError::nativeErrorCode(); every other failure (busy, locked, read-only, I/O, cannot open) leaves the file
// as it is.
constexpr int SQLITE_CORRUPT = 11;
constexpr int SQLITE_NOTADB = 26;

// Each statement has IF NOT EXISTS, so on a version 1 file only the state table is added. A
// message is keyed by (mailbox, uid), so INSERT OR REPLACE overwrites that one message's record.
const QStringList SCHEMA{
    u"CREATE TABLE IF NOT EXISTS mailbox ("
    u" id INTEGER PRIMARY KEY, server TEXT NOT NULL, user TEXT NOT NULL,"
    u" known INTEGER NOT NULL DEFAULT 0, count INTEGER NOT NULL DEFAULT 0, size INTEGER NOT NULL DEFAULT 0,"
    u" listed INTEGER NOT NULL DEFAULT 0, checked_at INTEGER NOT NULL DEFAULT 0, error TEXT NOT NULL DEFAULT '',"
    u" UNIQUE (server, user))"_s,
    u"CREATE TABLE IF NOT EXISTS message ("
    u" mailbox INTEGER NOT NULL REFERENCES mailbox (id) ON DELETE CASCADE, uid BLOB NOT NULL,"
    u" size INTEGER NOT NULL, first_seen INTEGER NOT NULL, announced INTEGER NOT NULL, seen INTEGER NOT NULL,"
    u" header INTEGER NOT NULL, sender TEXT, subject TEXT, date TEXT,"
    u" PRIMARY KEY (mailbox, uid)) WITHOUT ROWID"_s,
    u"CREATE TABLE IF NOT EXISTS state (name TEXT PRIMARY KEY, value INTEGER NOT NULL) WITHOUT ROWID"_s,
};

// Set while the memory is one started afresh after damage: the mailboxes it does not know yet are the ones whose
// memory it lost. The accounts' next change ends it, since a mailbox unknown after that may be a new account's.
const QString LEARN_QUIETLY = u"learn_quietly"_s;

// Qt registers connections by name for the whole process; the counter gives names such as
// posterak-memory-0 and posterak-memory-1, and it is atomic so that two stores made at once on
// different threads never share a name.
QString nextConnectionName()
{
    static QAtomicInteger<int> counter;
    return u"posterak-memory-%1"_s.arg(counter.fetchAndAddRelaxed(1));
}

// Unique ids are the server's bytes; the column keeps them as bytes.
QByteArray uidBytes(const QString& uid)
{
    // Latin-1 makes one byte per character, and read() turns the bytes back with fromLatin1(); a
    // uid whose characters are all below 256 comes back unchanged.
    return uid.toLatin1();
}

} // namespace

MemoryStore::MemoryStore(QString path) : m_path(std::move(path)), m_connection(nextConnectionName())
{
}

MemoryStore::~MemoryStore()
{
    close();
}

void MemoryStore::open()
{
    // open() can be called any number of times; ensureOpen() calls it before each use.
    if (m_open) {
        return;
    }
    // With no path there is no file to use, so the store runs in memory.
    if (m_path.isEmpty()) {
        startAfresh(Problem::Unusable);
        return;
    }
    if (!QFile::exists(m_path)) {
        // SQLite gives its journal files the mode of the database file.
        QFile file(m_path);
        // NewOnly never truncates a file that appeared meanwhile; the permissions are read and
        // write for the owner only.
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
            file.close();
        }
    }
    // A failed connection counts as Unusable, which leaves the file where it is.
    const Problem problem = connect(m_path) ? prepareSchema() : Problem::Unusable;
    if (problem == Problem::None) {
        m_open = true;
        m_persistent = true;
        return;
    }
    startAfresh(problem);
}

bool MemoryStore::connect(const QString& databaseName)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, m_connection);
    db.setDatabaseName(databaseName);
    // Another writer's lock is waited for up to BUSY_TIMEOUT_MS before a statement fails as busy.
    db.setConnectOptions(u"QSQLITE_BUSY_TIMEOUT=%1"_s.arg(BUSY_TIMEOUT_MS));
    return db.open();
}

MemoryStore::Problem MemoryStore::prepareSchema()
{
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    QSqlQuery query(db);
    // Reading comes before any write, so that a damaged file is set aside as it was found. Reading the header is
    // where a file that is not a database first shows.
    if (!query.exec(u"PRAGMA user_version"_s) || !query.next()) {
        // A file that is not a database fails here, and problemOf() sorts the failure.
        return problemOf(query);
    }
    const int version = query.value(0).toInt();
    query.finish();
    // Versions 1 and 2 are probed and then brought up to date. Version 0, a new empty file, gets
    // the whole schema. Any other version, such as 3 or -1, is set aside as damaged.
    if (version >= OLDEST_READABLE_VERSION && version <= SCHEMA_VERSION) {
        // A quick look at the pages the memory reads first: damage shows here rather than in the middle of a
        // check. (A full integrity check would read the whole file, which a large memory cannot afford at start.)
        for (const QString& probe : {u"SELECT count(*) FROM mailbox"_s, u"SELECT uid FROM message LIMIT 1"_s}) {
            if (!query.exec(probe)) {
                return problemOf(query);
            }
            query.finish();
        }
    } else if (version != 0) {
        // Written by another version of the program: a cache starts afresh rather than guess.
        return Problem::Damaged;
    }
    // WAL comes first. Foreign keys hold for the connection only, so they are switched on at each
    // open. user_version is written last, after the tables exist.
    QStringList statements{u"PRAGMA journal_mode = WAL"_s, u"PRAGMA foreign_keys = ON"_s};
    statements += SCHEMA;
    statements.append(u"PRAGMA user_version = %1"_s.arg(SCHEMA_VERSION));
    for (const QString& statement : std::as_const(statements)) {
        if (!query.exec(statement)) {
            return problemOf(query);
        }
        query.finish();
    }
    return Problem::None;
}

MemoryStore::Problem MemoryStore::problemOf(const QSqlQuery& query) const
{
    // Extended result codes keep the primary code in their low byte.
    const int code = query.lastError().nativeErrorCode().toInt() & 0xff;
    return code == SQLITE_CORRUPT || code == SQLITE_NOTADB ? Problem::Damaged : Problem::Unusable;
}

void MemoryStore::startAfresh(Problem problem)
{
    // The connection is closed before the files are renamed or replaced.
    close();
    if (problem == Problem::Damaged && !m_path.isEmpty()) {
        const QString aside = m_path + u".damaged"_s;
        // The database and its -wal and -shm files each replace an earlier copy set aside; a file
        // that is not there simply fails to move.
        for (const QString& suffix : {u""_s, u"-wal"_s, u"-shm"_s}) {
            QFile::remove(aside + suffix);
            QFile::rename(m_path + suffix, aside + suffix);
        }
        m_setAside = aside;
        if (QFile file(m_path);
            file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
            file.close();
            // The new file at the original path is marked as having lost its memory, so that the
            // mailboxes it does not yet know read as lost.
            if (connect(m_path) && prepareSchema() == Problem::None && setLearnQuietly(true)) {
                m_open = true;
                m_persistent = true;
                return;
            }
            close();
        }
    }
    // What cannot live in the file lives in memory for this run.
    m_persistent = false;
    // Only damage marks the in-memory store as having lost what it knew; after an Unusable file,
    // the file is left as it was.
    m_open = connect(u":memory:"_s) && prepareSchema() == Problem::None &&
             (problem != Problem::Damaged || setLearnQuietly(true));
}

bool MemoryStore::setLearnQuietly(bool quietly)
{
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    // INSERT OR REPLACE keeps one row for the name, and false deletes the row; learnsQuietly()
    // then finds no row and answers false.
    query.prepare(quietly ? u"INSERT OR REPLACE INTO state (name, value) VALUES (?, 1)"_s
                          : u"DELETE FROM state WHERE name = ?"_s);
    query.addBindValue(LEARN_QUIETLY);
    return run(query);
}

bool MemoryStore::learnsQuietly()
{
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    query.prepare(u"SELECT value FROM state WHERE name = ?"_s);
    query.addBindValue(LEARN_QUIETLY);
    // A failed query or a missing row both count as not quiet.
    return run(query) && query.next() && query.value(0).toBool();
}

void MemoryStore::close()
{
    // The inner block ends the handle before removeDatabase(), which wants no handle of the
    // connection left alive.
    if (QSqlDatabase::contains(m_connection)) {
        {
            QSqlDatabase db = QSqlDatabase::database(m_connection, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_connection);
    }
    m_open = false;
}

bool MemoryStore::isPersistent() const
{
    return m_persistent;
}

QString MemoryStore::setAsidePath() const
{
    // Empty unless a damaged file was renamed aside during this store's life.
    return m_setAside;
}

bool MemoryStore::ensureOpen()
{
    open();
    return m_open;
}

bool MemoryStore::run(QSqlQuery& query)
{
    // A query that fails with damage only sets m_damaged; settle() acts on it once the statement
    // and transaction are done.
    if (query.exec()) {
        return true;
    }
    if (problemOf(query) == Problem::Damaged) {
        m_damaged = true;
    }
    return false;
}

void MemoryStore::settle()
{
    // The operation that met the damage is lost; the calls after it go to the fresh store.
    if (m_damaged) {
        m_damaged = false;
        startAfresh(Problem::Damaged);
    }
}

bool MemoryStore::transact(const std::function<bool()>& work)
{
    if (!ensureOpen()) {
        return false;
    }
    bool done = false;
    {
        QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        // If the transaction cannot begin, the work is not run and false comes back.
        if (db.transaction()) {
            // Commit only when the work succeeded, and roll back when either the work or the
            // commit fails.
            done = work() && db.commit();
            if (!done) {
                db.rollback();
            }
        }
    }
    settle();
    return done;
}

// Returns 0 when the mailbox is missing or a query fails; SQLite gives its automatic ids from 1,
// so 0 names no row. ON CONFLICT DO NOTHING leaves an existing mailbox's id and data as they are.
qint64 MemoryStore::rowId(const MailboxId& id, bool create)
{
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    QSqlQuery query(db);
    if (create) {
        query.prepare(u"INSERT INTO mailbox (server, user) VALUES (?, ?) ON CONFLICT (server, user) DO NOTHING"_s);
        query.addBindValue(id.server);
        query.addBindValue(id.user);
        if (!run(query)) {
            return 0;
        }
    }
    query.prepare(u"SELECT id FROM mailbox WHERE server = ? AND user = ?"_s);
    query.addBindValue(id.server);
    query.addBindValue(id.user);
    if (!run(query) || !query.next()) {
        return 0;
    }
    return query.value(0).toLongLong();
}

RememberedMailbox MemoryStore::mailbox(const MailboxId& id, bool withHeaders)
{
    // When the store cannot open, the caller gets an empty mailbox.
    RememberedMailbox mailbox;
    if (ensureOpen()) {
        mailbox = read(id, withHeaders);
        settle();
    }
    return mailbox;
}

RememberedMailbox MemoryStore::read(const MailboxId& id, bool withHeaders)
{
    RememberedMailbox mailbox;
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    QSqlQuery query(db);
    query.setForwardOnly(true);
    query.prepare(
        u"SELECT id, known, count, size, listed, checked_at, error FROM mailbox WHERE server = ? AND user = ?"_s);
    query.addBindValue(id.server);
    query.addBindValue(id.user);
    if (!run(query) || !query.next()) {
        query.finish();
        // A mailbox not in the memory counts as lost only while the memory learns quietly.
        mailbox.lost = learnsQuietly();
        return mailbox;
    }
    const qint64 row = query.value(0).toLongLong();
    mailbox.known = query.value(1).toBool();
    mailbox.count = query.value(2).toInt();
    mailbox.size = query.value(3).toLongLong();
    mailbox.listed = query.value(4).toBool();
    mailbox.checkedAt = query.value(5).toLongLong();
    mailbox.error = query.value(6).toString();
    query.finish();
    // A row that only recordFailure() made is still not known, so it too counts as lost while the
    // memory learns quietly.
    mailbox.lost = !mailbox.known && learnsQuietly();

    query.prepare(withHeaders
                      ? u"SELECT uid, size, first_seen, announced, seen, header, sender, subject, date "
                        u"FROM message WHERE mailbox = ?"_s
                      : u"SELECT uid, size, first_seen, announced, seen, header FROM message WHERE mailbox = ?"_s);
    query.addBindValue(row);
    if (!run(query)) {
        // A failed message read gives an empty result rather than a partial one.
        return RememberedMailbox{};
    }
    while (query.next()) {
        RememberedMessage message;
        message.uid = QString::fromLatin1(query.value(0).toByteArray());
        message.size = query.value(1).toLongLong();
        message.firstSeen = query.value(2).toLongLong();
        message.announced = query.value(3).toBool();
        message.seen = query.value(4).toBool();
        message.headerRead = query.value(5).toBool();
        if (withHeaders) {
            message.from = query.value(6).toString();
            message.subject = query.value(7).toString();
            message.date = query.value(8).toString();
        }
        // (mailbox, uid) is the table's key, so each uid appears once.
        mailbox.messages.insert(message.uid, message);
    }
    return mailbox;
}

void MemoryStore::apply(const MailboxId& id, const MailboxNews& news, qint64 when)
{
    // All in one transaction: any failure leaves nothing changed. Removals run before writes, so a
    // uid that is both removed and written ends up written.
    transact([&] {
        const qint64 row = rowId(id, true);
        if (row == 0) {
            return false;
        }
        QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        QSqlQuery query(db);
        query.prepare(u"UPDATE mailbox SET known = 1, count = ?, size = ?, listed = ?, checked_at = ?, error = '' "
                      u"WHERE id = ?"_s);
        query.addBindValue(news.count);
        query.addBindValue(news.size);
        query.addBindValue(news.listed ? 1 : 0);
        query.addBindValue(when);
        query.addBindValue(row);
        if (!run(query)) {
            return false;
        }
        // Prepared once; each exec() uses the values bound since the one before it.
        query.prepare(u"DELETE FROM message WHERE mailbox = ? AND uid = ?"_s);
        for (const QString& uid : news.removed) {
            query.addBindValue(row);
            query.addBindValue(uidBytes(uid));
            if (!run(query)) {
                return false;
            }
        }
        query.prepare(u"INSERT OR REPLACE INTO message (mailbox, uid, size, first_seen, announced, seen, header, "
                      u"sender, subject, date) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s);
        for (const RememberedMessage& message : news.written) {
            query.addBindValue(row);
            query.addBindValue(uidBytes(message.uid));
            query.addBindValue(message.size);
            query.addBindValue(message.firstSeen);
            query.addBindValue(message.announced ? 1 : 0);
            query.addBindValue(message.seen ? 1 : 0);
            query.addBindValue(message.headerRead ? 1 : 0);
            query.addBindValue(message.from);
            query.addBindValue(message.subject);
            query.addBindValue(message.date);
            if (!run(query)) {
                return false;
            }
        }
        return true;
    });
}

void MemoryStore::recordFailure(const MailboxId& id, qint64 when, const QString& error)
{
    // Only the time and the error change; counts and messages keep what the last good check wrote.
    transact([&] {
        const qint64 row = rowId(id, true);
        if (row == 0) {
            return false;
        }
        QSqlQuery query(QSqlDatabase::database(m_connection, false));
        query.prepare(u"UPDATE mailbox SET checked_at = ?, error = ? WHERE id = ?"_s);
        query.addBindValue(when);
        query.addBindValue(error);
        query.addBindValue(row);
        return run(query);
    });
}

void MemoryStore::markAnnounced(const MailboxId& id)
{
    transact([&] {
        // A mailbox with no row has nothing to mark, and the transaction still succeeds.
        const qint64 row = rowId(id, false);
        QSqlQuery query(QSqlDatabase::database(m_connection, false));
        query.prepare(u"UPDATE message SET announced = 1 WHERE mailbox = ? AND announced = 0"_s);
        query.addBindValue(row);
        return row == 0 || run(query);
    });
}

void MemoryStore::markSeen(const MailboxId& id, const QStringList& uids)
{
    transact([&] { return runForEach(id, u"UPDATE message SET seen = 1 WHERE mailbox = ? AND uid = ?"_s, uids); });
}

void MemoryStore::forget(const MailboxId& id, const QStringList& uids)
{
    transact([&] { return runForEach(id, u"DELETE FROM message WHERE mailbox = ? AND uid = ?"_s, uids); });
}

bool MemoryStore::runForEach(const MailboxId& id, const QString& statement, const QStringList& uids)
{
    // An unknown mailbox has nothing to change, which counts as success.
    const qint64 row = rowId(id, false);
    if (row == 0) {
        return true;
    }
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    query.prepare(statement);
    for (const QString& uid : uids) {
        query.addBindValue(row);
        query.addBindValue(uidBytes(uid));
        if (!run(query)) {
            return false;
        }
    }
    return true;
}

void MemoryStore::keepOnly(const QList<MailboxId>& ids)
{
    transact([&] {
        QSqlQuery query(QSqlDatabase::database(m_connection, false));
        query.setForwardOnly(true);
        query.prepare(u"SELECT id, server, user FROM mailbox"_s);
        if (!run(query)) {
            return false;
        }
        QList<qint64> dropped;
        while (query.next()) {
            // A mailbox whose server and user are not among `ids` is dropped.
            if (!ids.contains(MailboxId{query.value(1).toString(), query.value(2).toString()})) {
                dropped.append(query.value(0).toLongLong());
            }
        }
        // Ended before the same query object is used for the deletions.
        query.finish();
        for (const qint64 row : std::as_const(dropped)) {
            for (const QString& statement :
                 {u"DELETE FROM message WHERE mailbox = ?"_s, u"DELETE FROM mailbox WHERE id = ?"_s}) {
                query.prepare(statement);
                query.addBindValue(row);
                if (!run(query)) {
                    return false;
                }
            }
        }
        // Runs on every call and in the same transaction, so quiet learning ends even when nothing
        // was dropped.
        return setLearnQuietly(false);
    });
}

} // namespace posterak
