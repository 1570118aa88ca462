/*
 * Keeps at most one summary window and one properties window, creating them on demand and holding
 * them by guarded pointers that turn null once a window closes and deletes itself. The rows live
 * here, so they outlast the summary window, and their inserts, removals and resets drive
 * holdsMessagesChanged. Deletion jobs are parented to the host; their report is shown here only
 * when the summary window they started from is gone. Focus changes among the application's windows
 * feed a history that the summary consults when it is activated.
 */
#include "gui/summary/SummaryHost.h"

#include "base/memory/MailboxMemory.h"
#include "base/summary/DeleteJob.h"
#include "gui/common/MessageBox.h"
#include "gui/common/OwnedWindow.h"
#include "gui/summary/Summary.h"
#include "gui/summary/Vlastnosti.h"

#include <QGuiApplication>
#include <QWindow>

using namespace Qt::StringLiterals;

namespace posterak {

SummaryHost::SummaryHost(const SummaryContext& context, QObject* parent)
    : QObject(parent), m_context(context), m_list(new SummaryList(this))
{
    // Connected before any check fills the list, so the first rows already raise
    // holdsMessagesChanged.
    watchList();
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this,
            [this](QWindow* window) { m_focus.focusMoved(reinterpret_cast<FocusHistory::WindowId>(window)); });
}

SummaryHost::~SummaryHost()
{
    // Destroyed, not closed: at the end of the program no window's close handling runs.
    delete m_vlastnosti;
    delete m_summary;
}

Summary* SummaryHost::ensureSummary()
{
    if (!m_summary) {
        m_summary = new Summary(m_context, *this);
        // A new window runs its opening steps here, so a caller that only needs the window still
        // acknowledges the mail.
        m_summary->openingSteps();
    }
    return m_summary;
}

void SummaryHost::showSummary()
{
    const bool existed = m_summary;
    Summary* window = ensureSummary();
    // A window that was just created has already run its opening steps in ensureSummary, so they
    // are not run a second time.
    if (existed) {
        window->openingSteps();
    }
    bringToFront(window);
    // The user sees the new messages now: the next check now lists them as seen.
    if (m_context.mailboxes) {
        const QHash<MailboxId, QStringList> unseen = window->list().unseenByMailbox();
        for (auto it = unseen.cbegin(); it != unseen.cend(); ++it) {
            m_context.mailboxes->markSeen(it.key(), it.value());
        }
    }
}

void SummaryHost::showProperties(const SummaryRow* row)
{
    if (!m_vlastnosti) {
        // The row is copied into the window, so later changes to the list do not change the
        // message it loads.
        m_vlastnosti = new Vlastnosti(m_context.accounts, row ? std::optional<SummaryRow>(*row) : std::nullopt,
                                      m_context.newSession(), m_context.memory, m_context.credentials);
        m_vlastnosti->show();
        // The window is shown before loading starts, so its busy notice is visible while the
        // header comes.
        m_vlastnosti->load();
    }
    bringToFront(m_vlastnosti);
}

DeleteJob* SummaryHost::startDeletion(SummaryList& list, const QList<int>& rows)
{
    auto* job = new DeleteJob(list, m_context.accounts, m_context.newSession(), this);
    job->setMemory(m_context.mailboxes);
    job->setCredentialsProvider(m_context.credentials);
    // A guarded pointer: it is null by the time the job finishes if the window has since closed
    // and deleted itself.
    const QPointer<Summary> origin = m_summary;
    connect(job, &DeleteJob::finished, this, [this, job, origin] { onDeletionFinished(job, origin); });
    job->start(rows);
    return job;
}

// While the window the deletion started from is open, it shows the report itself; once closed, nobody else would.
void SummaryHost::onDeletionFinished(DeleteJob* job, const Summary* origin)
{
    // Deferred, because the job is still inside its own finished signal.
    job->deleteLater();
    if (origin) {
        return;
    }
    const QString report = DeleteJob::report(job->failures());
    if (!report.isEmpty()) {
        MessageBox::show(nullptr, QMessageBox::Warning, Summary::tr("Smazat zprávy"), report);
    }
}

void SummaryHost::watchList()
{
    const auto update = [this] {
        const bool holds = holdsMessages();
        // Emits only on a change; since the flag starts false, an empty list emits nothing.
        if (holds != m_holdsMessages) {
            m_holdsMessages = holds;
            Q_EMIT holdsMessagesChanged(holds);
        }
    };
    connect(m_list, &QAbstractItemModel::rowsInserted, this, update);
    connect(m_list, &QAbstractItemModel::rowsRemoved, this, update);
    connect(m_list, &QAbstractItemModel::modelReset, this, update);
}

Summary* SummaryHost::summary() const
{
    return m_summary;
}

Vlastnosti* SummaryHost::vlastnosti() const
{
    return m_vlastnosti;
}

SummaryList& SummaryHost::list()
{
    return *m_list;
}

bool SummaryHost::holdsMessages() const
{
    return m_list->holdsMessages();
}

FocusHistory& SummaryHost::focusHistory()
{
    return m_focus;
}

} // namespace posterak
