#pragma once

#include "base/memory/MailboxNews.h"
#include "base/memory/RememberedMailbox.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <functional>

class QSqlQuery;

namespace posterak {

// The mailbox memory in an SQLite file of the data folder (Qt SQL), mode 0600. It is a cache: a file that is
// missing is created, one that is damaged is set aside (MailboxMemory::FILE_NAME + ".damaged") and started afresh, and
// one that stays locked or cannot be written is replaced by a memory that lasts for this run only; none of these is
// ever an error for a check. A new memory knows no mailbox, and the mail its first checks find is news; a memory
// started afresh after damage marks the mailboxes it does not know as lost until the accounts next change, so
// that their first checks learn them quietly (MailboxNews). A file of the previous version is brought up to date
// in place.
//
// Synchronous, one connection: use it on one thread only. The program keeps it on a thread of its own
// (MailboxMemory, through MemoryThread); posterak-cli uses it directly. Several processes may share the file (WAL
// journal; a writer waits a moment for another).
class MemoryStore
{
public:
    // The file to use; empty: a memory for this run only.
    explicit MemoryStore(QString path);
    ~MemoryStore();
    MemoryStore(const MemoryStore&) = delete;
    MemoryStore& operator=(const MemoryStore&) = delete;

    // Opens the file as described above; called by the first use when not called before.
    void open();
    // Whether the memory outlives this run (it is in the file).
    bool isPersistent() const;
    // Where a damaged file was set aside during this run; empty when none was.
    QString setAsidePath() const;

    // What the memory holds of a mailbox; the headers only when asked for (check now).
    RememberedMailbox mailbox(const MailboxId& id, bool withHeaders = false);
    // A successful check at `when`.
    void apply(const MailboxId& id, const MailboxNews& news, qint64 when);
    // A failed check at `when`: the messages stay as they were.
    void recordFailure(const MailboxId& id, qint64 when, const QString& error);
    // A balloon has counted every waiting message of the mailbox.
    void markAnnounced(const MailboxId& id);
    // A shown "Souhrn" has listed these messages.
    void markSeen(const MailboxId& id, const QStringList& uids);
    // These messages were deleted from the server.
    void forget(const MailboxId& id, const QStringList& uids);
    // Drops every mailbox but these (the accounts as they are now saved); a mailbox unknown after this is a new
    // account's, never a lost one.
    void keepOnly(const QList<MailboxId>& ids);

private:
    enum class Problem {
        None,
        Damaged,
        Unusable, // locked, read-only, or not a file SQLite can open
    };

    bool connect(const QString& databaseName);
    Problem prepareSchema();
    void startAfresh(Problem problem);
    void close();
    bool ensureOpen();
    // Runs a statement; a damaged file is noted, and settle() then starts afresh (the work is lost, as a cache
    // may lose it).
    bool run(QSqlQuery& query);
    bool transact(const std::function<bool()>& work);
    // After each public call, once no query holds the connection.
    void settle();
    Problem problemOf(const QSqlQuery& query) const;
    bool setLearnQuietly(bool quietly);
    bool learnsQuietly();
    RememberedMailbox read(const MailboxId& id, bool withHeaders);
    // The mailbox's row id, made when `create` and missing; 0 when there is none.
    qint64 rowId(const MailboxId& id, bool create);
    // Runs `statement`, bound to the mailbox's row id and a unique id, for each of `uids`; a mailbox the memory
    // does not hold has none of them.
    bool runForEach(const MailboxId& id, const QString& statement, const QStringList& uids);

    QString m_path;
    QString m_connection;
    QString m_setAside;
    bool m_open = false;
    bool m_persistent = false;
    bool m_damaged = false;
};

} // namespace posterak
