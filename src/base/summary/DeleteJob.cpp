/*
 * Deletes the messages of chosen summary rows, one mailbox at a time on a single session. start
 * groups valid rows into one batch per mailbox and defers runNext. runNext takes a batch, resolves
 * its account, gathers its distinct messages and asks for credentials before calling
 * deleteMessages. onDeleteFinished matches each reported outcome back to the batch's rows, records
 * failures, updates memory and the list, then defers runNext again. runNext emits finished() once
 * no batch is left, and m_current is set only while a batch awaits its outcome.
 */
#include "base/summary/DeleteJob.h"

#include "base/accounts/AccountTable.h"
#include "base/auth/CredentialsProvider.h"
#include "base/common/ErrorText.h"
#include "base/memory/MailboxMemory.h"
#include "base/pop3/MailClient.h"

#include <QCoreApplication>
#include <QTimer>
#include <algorithm>
#include <numeric>

using namespace Qt::StringLiterals;

namespace posterak {

namespace {

// Two rows name the same message only when both the server number and the unique id agree, so an
// empty uid matches only another empty uid.
bool sameMessage(const SummaryRow& row, const pop3::MessageRef& message)
{
    return row.number == message.number && row.uid == message.uid;
}

} // namespace

DeleteJob::DeleteJob(SummaryList& list, const AccountTable& accounts, std::unique_ptr<pop3::MailClient> client,
                     QObject* parent)
    : QObject(parent), m_list(&list), m_accounts(accounts), m_session(client.release())
{
    m_session->setParent(this);
    connect(m_session, &pop3::MailClient::deleteFinished, this, &DeleteJob::onDeleteFinished);
    // Check now may refill the list meanwhile; numbers taken before then mean nothing in the new list.
    connect(m_list, &QAbstractItemModel::modelReset, this, [this] { m_listReplaced = true; });
}

DeleteJob::~DeleteJob()
{
    // Cuts the session's signals off before the job's members are torn down, so nothing the child
    // session emits while it is destroyed reaches this job.
    m_session->disconnect(this);
}

void DeleteJob::setMemory(MailboxMemory* memory)
{
    m_memory = memory;
}

void DeleteJob::start(const QList<int>& rows)
{
    // A start while a job runs is ignored, and its rows are not queued.
    if (m_running) {
        return;
    }
    m_running = true;
    m_listReplaced = false;
    m_failures.clear();
    m_waiting.clear();
    for (int position : rows) {
        // Rows outside the list, and every row once the list is gone, are skipped without a
        // failure entry.
        if (!m_list || position < 0 || position >= m_list->rowCount()) {
            continue;
        }
        const SummaryRow& row = m_list->row(position);
        const MailboxKey mailbox = MailboxKey::of(row);
        // Batches keep the order in which each mailbox first appears, and every row of one mailbox
        // joins the same batch.
        auto batch = std::find_if(m_waiting.begin(), m_waiting.end(),
                                  [&](const Batch& candidate) { return candidate.mailbox == mailbox; });
        if (batch == m_waiting.end()) {
            m_waiting.append(Batch{mailbox, {}, {}});
            batch = std::prev(m_waiting.end());
        }
        // The persistent index follows the row as earlier batches remove rows above it, while the
        // copy keeps the row's text for the report.
        batch->rows.append(QPersistentModelIndex(m_list->index(position, 0)));
        batch->listed.append(row);
    }
    // Deferred so start returns before any work; even with no usable rows, finished() follows from
    // the event loop.
    QTimer::singleShot(0, this, &DeleteJob::runNext);
}

void DeleteJob::setCredentialsProvider(CredentialsProvider* provider)
{
    m_credentials = provider;
}

bool DeleteJob::isRunning() const
{
    return m_running;
}

const QList<DeleteFailure>& DeleteJob::failures() const
{
    return m_failures;
}

void DeleteJob::runNext()
{
    while (!m_waiting.isEmpty()) {
        m_current = m_waiting.takeFirst();
        const std::optional<int> account = m_current->mailbox.findIn(m_accounts);
        // Without an account every row of the batch fails with the not-found text, and the loop
        // goes on to the next mailbox without opening a session.
        if (!account) {
            QList<int> all(m_current->rows.size());
            std::iota(all.begin(), all.end(), 0);
            failRows(*m_current, all, MailboxKey::notFoundText());
            continue;
        }
        const Account& found = m_accounts.account(*account);
        QList<pop3::MessageRef> messages;
        // A message chosen twice is requested once; settle later gives its single outcome to both
        // rows.
        for (const SummaryRow& row : std::as_const(m_current->listed)) {
            const bool listedTwice = std::any_of(messages.cbegin(), messages.cend(),
                                                 [&](const auto& message) { return sameMessage(row, message); });
            if (!listedTwice) {
                messages.append({row.number, row.uid});
            }
        }
        // The credentials reply may arrive later; the guard drops it if the job is gone or no
        // batch awaits an outcome.
        QPointer<DeleteJob> self(this);
        CredentialsProvider::ask(m_credentials, found,
                                 [self, messages](const posterak::Result<pop3::Credentials>& credentials) {
                                     if (!self || !self->m_current) {
                                         return;
                                     }
                                     if (!credentials.ok()) {
                                         // A credentials failure takes the same path as a failed
                                         // session and fails every row of the batch.
                                         self->onDeleteFinished(pop3::Result<pop3::DeleteOutcome>(credentials.error()));
                                         return;
                                     }
                                     self->m_session->deleteMessages(credentials.value(), messages);
                                 });
        // Only one batch runs at a time, and onDeleteFinished schedules the next.
        return;
    }
    // This is the only place finished() is emitted, reached when the queue is empty.
    m_current.reset();
    m_running = false;
    Q_EMIT finished();
}

void DeleteJob::onDeleteFinished(const pop3::Result<pop3::DeleteOutcome>& result)
{
    if (!m_current) {
        return;
    }
    // The batch is copied and reset first, so a second result for it finds no current batch and is
    // ignored.
    const Batch batch = *m_current;
    m_current.reset();
    // Positions into the batch's rows and listed copies that still await an outcome.
    QList<int> unsettled(batch.rows.size());
    std::iota(unsettled.begin(), unsettled.end(), 0);
    if (!result.ok()) {
        failRows(batch, unsettled, errorMessage(result.error()));
        QTimer::singleShot(0, this, &DeleteJob::runNext);
        return;
    }
    // Removes and returns every unsettled position whose listed row matches the message, so each
    // row gets at most one outcome.
    const auto settle = [&](const pop3::MessageRef& message) {
        QList<int> matching;
        for (auto it = unsettled.begin(); it != unsettled.end();) {
            if (sameMessage(batch.listed.at(*it), message)) {
                matching.append(*it);
                it = unsettled.erase(it);
            } else {
                ++it;
            }
        }
        return matching;
    };
    QList<int> deletedRows;
    QList<int> deletedNumbers;
    QStringList deletedUids;
    for (const pop3::DeleteOutcome::Deleted& deleted : result.value().deleted) {
        // Only messages with a uid are passed to memory to be forgotten.
        if (!deleted.requested.uid.isEmpty()) {
            deletedUids.append(deleted.requested.uid);
        }
        for (int position : settle(deleted.requested)) {
            const QPersistentModelIndex& row = batch.rows.at(position);
            // A row already gone from the list still counts as deleted but has no row to take out.
            if (row.isValid()) {
                deletedRows.append(row.row());
            }
        }
        // The server's number is collected for every deleted message, even one whose row no longer
        // exists.
        deletedNumbers.append(deleted.serverNumber);
    }
    for (const pop3::DeleteOutcome::Failed& failed : result.value().failed) {
        failRows(batch, settle(failed.requested), errorMessage(failed.error));
    }
    // Rows that the outcome named neither deleted nor failed are reported as unconfirmed.
    failRows(batch, unsettled, QCoreApplication::translate("DeleteJob", "Server smazání nepotvrdil."));
    if (m_memory && !deletedUids.isEmpty()) {
        m_memory->forget({batch.mailbox.server, batch.mailbox.user}, deletedUids);
    }
    // After a reset the rows and numbers refer to an older list, so that list is left alone, while
    // memory is still updated.
    if (m_list && !m_listReplaced) {
        m_list->applyDeletion(batch.mailbox, deletedRows, deletedNumbers);
    }
    QTimer::singleShot(0, this, &DeleteJob::runNext);
}

void DeleteJob::failRows(const Batch& batch, const QList<int>& positions, const QString& reason)
{
    // Positions index the batch's listed copies, so each failure records the row as it was when
    // the job started.
    for (int position : positions) {
        m_failures.append({batch.listed.at(position), reason});
    }
}

QString DeleteJob::report(const QList<DeleteFailure>& failures)
{
    if (failures.isEmpty()) {
        return {};
    }
    QString text = QCoreApplication::translate("DeleteJob", "Tyto zprávy se nepodařilo smazat:\n");
    for (const DeleteFailure& failure : failures) {
        // Example: account A, message 3, subject S and reason R add the line "A, zpráva 3 (S): R"
        // after a blank line.
        text += QCoreApplication::translate("DeleteJob", "\n%1, zpráva %2 (%3): %4")
                    .arg(failure.row.account, QString::number(failure.row.number), failure.row.subject, failure.reason);
    }
    return text;
}

} // namespace posterak
