#include "base/checking/MailChecker.h"

#include "base/accounts/AccountTable.h"
#include "base/checking/AccountCheck.h"
#include "base/checking/DueRule.h"
#include "base/memory/MailboxMemory.h"
#include "base/pop3/HeaderDecoder.h"
#include "base/pop3/MailClient.h"
#include "base/pop3/SessionError.h"
#include "base/summary/SummaryList.h"
#include "base/tray/StatusDisplay.h"
#include "base/tray/TrayController.h"

#include <QTimer>
#include <algorithm>
#include <utility>

namespace posterak {

using namespace Qt::StringLiterals;

namespace {

const QString STATUS_CHECKING = u"Kontrola"_s;
const QString STATUS_IDLE = u"Nečinný"_s;
const QString STATUS_FAILED = u"Chyba"_s;
const QString LABEL_CHECKING = u"KONTROLA"_s;
const QString LABEL_IDLE = u"NEČINNÝ"_s;
const QString CRLF = u"\r\n"_s;

// The tooltip of a failed account: our reason, then what the server said (already cleaned by the session).
QString failureText(const pop3::Error& error)
{
    if (error.serverText.isEmpty()) {
        return error.text;
    }
    return error.text + u": "_s + error.serverText;
}

} // namespace

MailChecker::MailChecker(AccountTable& table, StatusDisplay& display, TrayController& tray,
                         pop3::MailClientFactory& clients, QObject* parent)
    : QObject(parent), m_table(table), m_display(display), m_tray(tray), m_clients(clients)
{
    // Row positions of a running round are only valid while the table keeps its rows.
    connect(&table, &AccountTable::modelAboutToBeReset, this, &MailChecker::onRowsChanging);
    connect(&table, &AccountTable::rowsAboutToBeRemoved, this, &MailChecker::onRowsChanging);
    connect(&table, &AccountTable::rowsAboutToBeInserted, this, &MailChecker::onRowsChanging);
    connect(&table, &AccountTable::rowsAboutToBeMoved, this, &MailChecker::onRowsChanging);
    connect(&table, &AccountTable::layoutAboutToBeChanged, this, &MailChecker::onRowsChanging);
}

MailChecker::~MailChecker()
{
    // At exit the windows go away with the program: a destroyed check ends its session quietly, showing nothing.
    if (m_check) {
        disconnect(m_check.get(), nullptr, this, nullptr);
        m_check.reset();
    }
}

void MailChecker::setTimer(QTimer* timer1)
{
    m_timer1 = timer1;
}

void MailChecker::setSummaryProvider(SummaryProvider provider)
{
    m_summaryProvider = std::move(provider);
}

void MailChecker::setMemory(MailboxMemory* memory)
{
    m_memory = memory;
}

void MailChecker::setAnnounceOnlyNew(bool onlyNew)
{
    m_announceOnlyNew = onlyNew;
}

bool MailChecker::announceOnlyNew() const
{
    return m_announceOnlyNew;
}

qint64 MailChecker::cas() const
{
    return m_cas;
}

bool MailChecker::isRunning() const
{
    return m_round.has_value();
}

void MailChecker::tick()
{
    ++m_cas;
    if (m_round || hasPending()) {
        m_pendingTicks.append(m_cas);
        return;
    }
    startScheduled({m_cas});
}

void MailChecker::checkNow()
{
    if (m_round || hasPending()) {
        m_checkNowPending = true;
        return;
    }
    startCheckNow();
}

void MailChecker::startScheduled(const QList<qint64>& ticks)
{
    Round round;
    round.kind = Kind::Scheduled;
    for (int row = 0; row < m_table.rowCount(); ++row) {
        const Account& account = m_table.account(row);
        if (!account.active) {
            continue;
        }
        const bool due = std::any_of(ticks.begin(), ticks.end(),
                                     [&account](qint64 minute) { return isDue(minute, account.interval); });
        if (due) {
            round.jobs.append({row, account});
        }
    }
    if (round.jobs.isEmpty()) {
        return;
    }
    m_round = std::move(round);
    checkNextAccount();
}

void MailChecker::startCheckNow()
{
    m_pendingTicks.clear();
    m_checkNowPending = false;

    Round round;
    round.kind = Kind::CheckNow;
    m_round = std::move(round);

    // Creating the summary window runs its opening steps (display and tray), so it comes before anything else.
    m_summary = m_summaryProvider ? m_summaryProvider() : nullptr;
    if (m_summary) {
        m_summary->clear();
    }
    // The main session's Quit would come here; rounds never overlap, so no client of ours is left to end.
    if (m_timer1) {
        m_timer1->stop();
    }
    // The provider may have let the table change; take the rows as they are now.
    for (int row = 0; row < m_table.rowCount(); ++row) {
        const Account& account = m_table.account(row);
        if (account.active) {
            m_round->jobs.append({row, account});
        }
    }
    m_round->cancelled = false;
    checkNextAccount();
}

bool MailChecker::hasPending() const
{
    return m_checkNowPending || !m_pendingTicks.isEmpty();
}

void MailChecker::startPending()
{
    if (m_round) {
        return;
    }
    if (m_checkNowPending) {
        startCheckNow();
    } else if (!m_pendingTicks.isEmpty()) {
        startScheduled(std::exchange(m_pendingTicks, {}));
    }
}

void MailChecker::checkNextAccount()
{
    if (!m_round) {
        return;
    }
    if (m_round->cancelled || m_round->next >= m_round->jobs.size()) {
        finishRound();
        return;
    }
    const Job& job = m_round->jobs.at(m_round->next);
    showChecking(job);
    // Kept before the start: a check may end from inside it.
    m_check = std::make_unique<AccountCheck>(m_round->kind == Kind::CheckNow ? AccountCheck::Kind::CheckNow
                                                                             : AccountCheck::Kind::Scheduled,
                                             job.account, m_clients.createClient(), m_memory);
    connect(m_check.get(), &AccountCheck::finished, this, &MailChecker::onCheckFinished);
    m_check->start();
}

void MailChecker::showChecking(const Job& job)
{
    m_round->statusBefore = m_table.status(job.row);
    m_table.setStatus(job.row, STATUS_CHECKING);
    m_display.setLabel(LABEL_CHECKING);
    m_display.setImage(TrayIcon::Check);
    m_display.setWindowIcon(TrayIcon::Check);
    updateTray();
}

void MailChecker::onCheckFinished()
{
    if (!m_round || !m_check) {
        return;
    }
    // The check may be below us on the stack, delivering its end: it goes once the event loop has it back.
    AccountCheck* check = m_check.release();
    disconnect(check, nullptr, this, nullptr);
    check->deleteLater();
    const AccountCheck::Outcome& outcome = check->outcome();
    if (m_round->kind == Kind::CheckNow && !outcome.error) {
        listMessages(check->account(), outcome.messages, outcome.unseen);
    }
    finishAccount(*check);
}

void MailChecker::listMessages(const Account& account, const QList<pop3::MessageSummary>& messages,
                               const QSet<QString>& unseen)
{
    if (!m_summary) {
        return;
    }
    for (const pop3::MessageSummary& message : messages) {
        SummaryRow row;
        row.account = account.name;
        row.from = pop3::cutForReading(message.from);
        row.subject = pop3::cutForReading(message.subject);
        row.number = message.number;
        row.server = account.server;
        row.user = account.user;
        row.uid = message.uid;
        row.unseen = !message.uid.isEmpty() && unseen.contains(message.uid);
        m_summary->append(row);
    }
}

void MailChecker::finishAccount(const AccountCheck& check)
{
    const Job job = m_round->jobs.at(m_round->next);
    ++m_round->next;
    const AccountCheck::Outcome& outcome = check.outcome();
    const std::optional<pop3::Error>& error = outcome.error;

    const qint64 count = m_announceOnlyNew && m_memory ? outcome.unannounced : outcome.count;
    if (count > 0) {
        m_tray.setPocet(m_tray.pocet() + count);
        m_tray.setText(m_tray.text() + u"Na účtu '"_s + job.account.name + u"' máte "_s + QString::number(count) +
                       u" zpráv."_s + CRLF);
    }
    if (!error) {
        m_round->mailWaiting = m_round->mailWaiting || outcome.count > 0;
        m_round->answered.append(check.mailbox());
    }
    // After a change of the rows this position may name another account, or none.
    // The user is told in the tooltip when the password crossed the network without TLS.
    const QString notice = outcome.plainLogin ? u"\n"_s + pop3::plainLoginNotice() : QString();
    if (!m_round->cancelled) {
        if (!error) {
            m_table.setStatus(job.row, STATUS_IDLE, STATUS_IDLE + notice);
        } else if (error->code == pop3::ErrorCode::Aborted) {
            // Cut short by a Quit from elsewhere: nothing was learnt about the mailbox.
            m_table.setStatus(job.row, m_round->statusBefore);
        } else {
            m_table.setStatus(job.row, STATUS_FAILED, failureText(*error) + notice);
        }
    }
    showIdle();
    // The next account starts from the event loop, never from inside the session's own signal.
    QMetaObject::invokeMethod(this, &MailChecker::checkNextAccount, Qt::QueuedConnection);
}

void MailChecker::showIdle()
{
    m_display.setLabel(LABEL_IDLE);
    m_display.setImage(TrayIcon::Error);
    m_display.setWindowIcon(TrayIcon::Error);
    updateTray();
}

void MailChecker::updateTray()
{
    // A scheduled check first repeats the last tray state, then rebuilds it; check now rebuilds first.
    if (m_round->kind == Kind::Scheduled) {
        m_tray.sendUnchanged();
        m_tray.SetNidData();
    } else {
        m_tray.SetNidData();
        m_tray.sendUnchanged();
    }
}

void MailChecker::finishRound()
{
    const Kind kind = m_round->kind;
    if (m_tray.pocet() > 0) {
        m_tray.setText(m_tray.text() + u"Celkem: "_s + QString::number(m_tray.pocet()) + u" zpráv na všech účtech."_s +
                       CRLF + u"Klikněte na ikonu pro stažení."_s);
        m_tray.setBublina1(true);
        m_tray.SetNidData();
        m_tray.sendUnchanged();
        if (m_memory) {
            for (const MailboxId& mailbox : std::as_const(m_round->answered)) {
                m_memory->markAnnounced(mailbox);
            }
        }
    } else if (m_round->mailWaiting && m_announceOnlyNew && m_memory) {
        // Nothing new: the envelope still says that mail waits, and no notification pops up for old mail.
        m_tray.setBublina1(true);
        m_tray.SetNidData();
        m_tray.sendUnchanged();
    }
    if (kind == Kind::CheckNow && m_timer1) {
        m_timer1->start();
    }
    m_round.reset();
    Q_EMIT roundFinished();
    QMetaObject::invokeMethod(this, &MailChecker::startPending, Qt::QueuedConnection);
}

void MailChecker::onRowsChanging()
{
    if (!m_round || m_round->cancelled) {
        return;
    }
    m_round->cancelled = true;
    if (m_check) {
        m_check->abort();
    }
}

} // namespace posterak
