#pragma once

#include "base/pop3/MailClient.h"
#include "base/summary/MailboxKey.h"
#include "base/summary/SummaryList.h"

#include <QList>
#include <QObject>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QString>
#include <memory>
#include <optional>

namespace posterak {

class AccountTable;
class CredentialsProvider;
class MailboxMemory;

// A summary row whose message is still on its server, and why.
struct DeleteFailure
{
    SummaryRow row;
    QString reason;
};

// Deletes the messages of chosen summary rows from their servers on one client: one session per mailbox,
// one mailbox after another, each message checked by its unique id. The list changes only by what a
// session reports as done: deleted rows leave it and the rows below them are renumbered; a row whose
// deletion failed keeps its text and number. What could not be deleted is gathered for one report.
//
// A confirmed deletion is not bound to the list it started from: the job goes on when the list (and
// the window showing it) is gone, and then only gathers its report. Whoever owns the job shows it.
class DeleteJob : public QObject
{
    Q_OBJECT
public:
    // The job owns the client.
    DeleteJob(SummaryList& list, const AccountTable& accounts, std::unique_ptr<pop3::MailClient> client,
              QObject* parent = nullptr);
    ~DeleteJob() override;

    // Where deleted messages are forgotten; none: nowhere. Must outlive the job.
    void setMemory(MailboxMemory* memory);

    // Returns at once; finished() follows exactly once. Each mailbox's account is looked up in the
    // account table when its turn comes.
    void start(const QList<int>& rows);
    // Asked for each mailbox's credentials before its session (none: the account's own password). Must
    // outlive the job.
    void setCredentialsProvider(CredentialsProvider* provider);
    bool isRunning() const;

    const QList<DeleteFailure>& failures() const;
    // The closing message listing what stayed on the servers; empty when nothing failed.
    static QString report(const QList<DeleteFailure>& failures);

Q_SIGNALS:
    void finished();

private:
    struct Batch
    {
        MailboxKey mailbox;
        QList<QPersistentModelIndex> rows; // follow the rows while earlier batches take rows out
        QList<SummaryRow> listed;          // the rows as they were when the deletion began
    };

    void runNext();
    void onDeleteFinished(const pop3::Result<pop3::DeleteOutcome>& result);
    void failRows(const Batch& batch, const QList<int>& positions, const QString& reason);

    QPointer<SummaryList> m_list;
    const AccountTable& m_accounts;
    pop3::MailClient* m_session;
    MailboxMemory* m_memory = nullptr;
    CredentialsProvider* m_credentials = nullptr;
    QList<Batch> m_waiting;
    std::optional<Batch> m_current;
    QList<DeleteFailure> m_failures;
    bool m_running = false;
    bool m_listReplaced = false;
};

} // namespace posterak
