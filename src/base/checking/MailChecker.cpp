#include "base/checking/MailChecker.h"

#include "base/accounts/AccountTable.h"
#include "base/checking/AccountCheck.h"
#include "base/checking/MachineState.h"
#include "base/common/ErrorText.h"
#include "base/memory/MailboxMemory.h"
#include "base/pop3/MailClient.h"
#include "base/pop3/SessionError.h"
#include "base/summary/SummaryList.h"
#include "base/text/DisplayText.h"
#include "base/tray/StatusDisplay.h"
#include "base/tray/TrayController.h"

#include <algorithm>
#include <utility>

namespace posterak {

using namespace Qt::StringLiterals;

namespace {

const QString CRLF = u"\r\n"_s;
constexpr std::chrono::milliseconds TIMER1_MINUTE{60000};

// Functions, not constants: the texts are looked up in the language chosen at start.
QString statusChecking()
{
    return MailChecker::tr("Kontrola");
}

QString statusIdle()
{
    return MailChecker::tr("Nečinný");
}

QString statusFailed()
{
    return MailChecker::tr("Chyba");
}

QString labelChecking()
{
    return MailChecker::tr("KONTROLA");
}

QString labelIdle()
{
    return MailChecker::tr("NEČINNÝ");
}

QString labelOffline()
{
    return MailChecker::tr("Bez připojení");
}

bool wasAborted(const AccountCheck& check)
{
    const std::optional<pop3::Error>& error = check.outcome().error;
    return error && error->code == pop3::ErrorCode::Aborted;
}

} // namespace

MailChecker::Round::Round(Kind roundKind, std::vector<Job> roundJobs, int parallel)
    : kind(roundKind), jobs(std::move(roundJobs)), order(qsizetype(jobs.size()), parallel)
{
    clock.start();
}

MailChecker::MailChecker(AccountTable& table, StatusDisplay& display, TrayController& tray,
                         pop3::MailClientFactory& clients, QObject* parent)
    : QObject(parent), m_table(table), m_display(display), m_tray(tray), m_clients(clients),
      m_clock([] { return QDateTime::currentDateTime(); }), m_schedule(QDateTime::currentDateTime())
{
    // Row positions of a running round are only valid while the table keeps its rows.
    connect(&table, &AccountTable::modelAboutToBeReset, this, &MailChecker::onRowsChanging);
    connect(&table, &AccountTable::rowsAboutToBeRemoved, this, &MailChecker::onRowsChanging);
    connect(&table, &AccountTable::rowsAboutToBeInserted, this, &MailChecker::onRowsChanging);
    connect(&table, &AccountTable::rowsAboutToBeMoved, this, &MailChecker::onRowsChanging);
    connect(&table, &AccountTable::layoutAboutToBeChanged, this, &MailChecker::onRowsChanging);

    m_turnTimer.setSingleShot(true);
    connect(&m_turnTimer, &QTimer::timeout, this, &MailChecker::advance);
    m_wakeSettle.setSingleShot(true);
    m_wakeSettle.setInterval(WAKE_SETTLE_MS);
    connect(&m_wakeSettle, &QTimer::timeout, this, &MailChecker::startOwed);
}

MailChecker::~MailChecker()
{
    // At exit the windows go away with the program: a destroyed check ends its session quietly, showing nothing.
    if (m_round) {
        for (Job& job : m_round->jobs) {
            if (job.check) {
                disconnect(job.check.get(), nullptr, this, nullptr);
                job.check.reset();
            }
        }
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

void MailChecker::setParallelChecks(int count)
{
    m_parallel = std::max(count, 1);
}

int MailChecker::parallelChecks() const
{
    return m_parallel;
}

void MailChecker::setMachineState(MachineState* machine)
{
    if (m_machine) {
        disconnect(m_machine, nullptr, this, nullptr);
    }
    m_machine = machine;
    if (machine) {
        connect(machine, &MachineState::onlineChanged, this, &MailChecker::onOnlineChanged);
        connect(machine, &MachineState::goingToSleep, this, &MailChecker::onGoingToSleep);
        connect(machine, &MachineState::wokeUp, this, &MailChecker::onWokeUp);
    }
}

void MailChecker::setClock(Clock clock)
{
    m_clock = std::move(clock);
    m_schedule = CheckSchedule(m_clock());
}

void MailChecker::setCredentialsProvider(CredentialsProvider* provider)
{
    m_credentials = provider;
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

bool MailChecker::isOffline() const
{
    return m_machine && !m_machine->isOnline();
}

void MailChecker::startScheduled(const QList<qint64>& ticks)
{
    std::vector<Job> jobs;
    for (int row = 0; row < m_table.rowCount(); ++row) {
        const Account& account = m_table.account(row);
        if (!account.active) {
            continue;
        }
        if (m_schedule.isDue(account, ticks)) {
            if (isOffline()) {
                // No connection is tried; the account keeps its status and is checked once the network is back.
                m_schedule.missed(account);
            } else {
                jobs.push_back({row, account, nullptr, {}});
            }
        } else if (m_schedule.isOwed(account) && !isOffline()) {
            jobs.push_back({row, account, nullptr, {}});
        }
    }
    if (isOffline()) {
        showOffline();
        return;
    }
    startRound(Kind::Scheduled, std::move(jobs));
}

// The accounts owed a check since the network or the machine came back, as a scheduled round.
void MailChecker::startOwed()
{
    if (isOffline() || (m_machine && m_machine->isAsleep()) || !m_schedule.owesAny()) {
        return;
    }
    if (m_round || hasPending()) {
        m_owedPending = true;
        return;
    }
    startScheduled({});
}

void MailChecker::startCheckNow()
{
    m_pendingTicks.clear();
    m_checkNowPending = false;
    m_owedPending = false;
    // Check now checks every active account, so nothing is owed any more.
    m_schedule.forgetOwed();

    // Creating the summary window runs its opening steps (display and tray), so it comes before anything else;
    // the round exists meanwhile, so a tick then waits for it.
    m_round.emplace(Kind::CheckNow, std::vector<Job>{}, m_parallel);
    m_summary = m_summaryProvider ? m_summaryProvider() : nullptr;
    if (m_summary) {
        m_summary->clear();
    }
    // The main session's Quit would come here; rounds never overlap, so no client of ours is left to end.
    if (m_timer1) {
        m_timer1->stop();
    }
    // The provider may have let the table change; take the rows as they are now.
    std::vector<Job> jobs;
    for (int row = 0; row < m_table.rowCount(); ++row) {
        const Account& account = m_table.account(row);
        if (account.active) {
            jobs.push_back({row, account, nullptr, {}});
        }
    }
    m_round.reset();
    startRound(Kind::CheckNow, std::move(jobs));
}

void MailChecker::startRound(Kind kind, std::vector<Job> jobs)
{
    if (jobs.empty()) {
        if (kind == Kind::CheckNow) {
            m_round.emplace(kind, std::move(jobs), m_parallel);
            finishRound();
        }
        return;
    }
    m_round.emplace(kind, std::move(jobs), m_parallel);
    ++m_roundSerial;
    advance();
}

bool MailChecker::hasPending() const
{
    return m_checkNowPending || !m_pendingTicks.isEmpty() || m_owedPending;
}

void MailChecker::startPending()
{
    if (m_round) {
        return;
    }
    if (m_checkNowPending) {
        startCheckNow();
    } else if (!m_pendingTicks.isEmpty() || m_owedPending) {
        m_owedPending = false;
        startScheduled(std::exchange(m_pendingTicks, {}));
    }
}

// Starts what may start and shows what may be shown, in the order EffectOrder gives.
void MailChecker::advance()
{
    if (!m_round || m_advancing) {
        return;
    }
    m_advancing = true;
    if (m_round->cancelled) {
        endCancelled();
        m_advancing = false;
        return;
    }
    const qint64 now = m_round->clock.elapsed();
    while (const std::optional<qsizetype> index = m_round->order.startNext(now)) {
        startCheck(*index);
    }
    // One step at a time, each from the event loop, as one account after another would be shown: what happens
    // between two accounts (a reload of the rows, a Quit) comes between them here too.
    const std::optional<EffectOrder::Step> step = m_round->order.nextStep(now);
    if (step) {
        Job& job = m_round->jobs.at(std::size_t(step->account));
        if (step->kind == EffectOrder::StepKind::Checking) {
            showChecking(job);
        } else {
            showResult(job);
        }
    }
    m_advancing = false;
    if (!m_round) {
        return;
    }
    if (step || m_round->cancelled) {
        QMetaObject::invokeMethod(this, &MailChecker::advance, Qt::QueuedConnection);
    } else if (m_round->order.isDone()) {
        finishRound();
    } else if (const std::optional<qint64> wake = m_round->order.wakeAt()) {
        m_turnTimer.start(int(std::max<qint64>(*wake - now, 0)));
    }
}

void MailChecker::startCheck(qsizetype index)
{
    Job& job = m_round->jobs.at(std::size_t(index));
    job.check = std::make_unique<AccountCheck>(m_round->kind == Kind::CheckNow ? AccountCheck::Kind::CheckNow
                                                                               : AccountCheck::Kind::Scheduled,
                                               job.account, m_clients.createClient(), m_memory, m_credentials);
    connect(job.check.get(), &AccountCheck::finished, this, [this, index] { onCheckFinished(index); });
    job.check->start();
}

void MailChecker::onCheckFinished(qsizetype index)
{
    if (!m_round) {
        return;
    }
    Job& job = m_round->jobs.at(std::size_t(index));
    const bool turnShown = m_round->order.shownChecking().contains(index);
    if (!m_round->cancelled && wasAborted(*job.check) && !turnShown) {
        // A Quit from elsewhere reached a check whose turn had not come: checked one after another, the account
        // would have started after it, so it starts again.
        job.check.release()->deleteLater();
        const quint64 serial = m_roundSerial;
        QMetaObject::invokeMethod(
            this,
            [this, index, serial] {
                if (m_round && !m_round->cancelled && serial == m_roundSerial) {
                    startCheck(index);
                }
            },
            Qt::QueuedConnection);
        return;
    }
    m_round->order.finished(index, m_round->clock.elapsed());
    // Effects are shown from the event loop, never from inside the session's own signal.
    QMetaObject::invokeMethod(this, &MailChecker::advance, Qt::QueuedConnection);
}

void MailChecker::showChecking(Job& job)
{
    job.statusBefore = m_table.status(job.row);
    m_table.setStatus(job.row, statusChecking());
    m_display.setLabel(labelChecking());
    m_display.setImage(TrayIcon::Check);
    m_display.setWindowIcon(TrayIcon::Check);
    updateTray();
}

void MailChecker::showResult(Job& job)
{
    // The check may still be on the stack below a queued call: it goes once the event loop has it back.
    AccountCheck* check = job.check.release();
    disconnect(check, nullptr, this, nullptr);
    check->deleteLater();
    const AccountCheck::Outcome& outcome = check->outcome();
    const std::optional<pop3::Error>& error = outcome.error;
    if (m_round->kind == Kind::CheckNow && !error) {
        listMessages(job.account, outcome.messages, outcome.unseen);
    }

    const qint64 count = m_announceOnlyNew && m_memory ? outcome.unannounced : outcome.count;
    if (count > 0) {
        m_tray.setPocet(m_tray.pocet() + count);
        // %n: the sentence is "zpráv" whatever the count in Czech; a translation may have its plural forms.
        m_tray.setText(m_tray.text() + tr("Na účtu '%1' máte %n zpráv.", nullptr, int(count)).arg(job.account.name) +
                       CRLF);
    }
    if (!error) {
        m_round->mailWaiting = m_round->mailWaiting || outcome.count > 0;
        m_round->answered.append(check->mailbox());
    }
    const bool aborted = error && error->code == pop3::ErrorCode::Aborted;
    if (!aborted) {
        m_schedule.checked(job.account, m_cas, m_clock(), error.has_value());
    }
    // The user is told in the tooltip when the password crossed the network without TLS.
    QString notice = outcome.plainLogin ? u"\n"_s + pop3::plainLoginNotice(job.account.server) : QString();
    if (!outcome.notice.isEmpty()) {
        notice += u"\n"_s + outcome.notice;
    }
    if (!m_round->cancelled) {
        if (!error) {
            m_table.setStatus(job.row, statusIdle(), statusIdle() + notice);
        } else if (aborted) {
            // Cut short by a Quit from elsewhere: nothing was learnt about the mailbox.
            m_table.setStatus(job.row, job.statusBefore);
        } else {
            QString tooltip = errorTooltip(*error) + notice;
            if (const std::optional<qint64> next = m_schedule.nextAttempt(job.account)) {
                tooltip += u"\n"_s + BackOff::nextAttemptText(*next, m_cas, m_clock(), minute());
            }
            m_table.setStatus(job.row, statusFailed(), tooltip);
        }
    }
    showIdle();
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
        row.from = displaytext::cutForReading(message.from);
        row.subject = displaytext::cutForReading(message.subject);
        row.number = message.number;
        row.server = account.server;
        row.user = account.user;
        row.uid = message.uid;
        row.unseen = !message.uid.isEmpty() && unseen.contains(message.uid);
        m_summary->append(row);
    }
}

void MailChecker::showIdle()
{
    m_display.setLabel(labelIdle());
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
    m_turnTimer.stop();
    const Kind kind = m_round->kind;
    if (m_tray.pocet() > 0) {
        m_tray.setText(m_tray.text() + tr("Celkem: %n zpráv na všech účtech.", nullptr, int(m_tray.pocet())) + CRLF +
                       tr("Klikněte na ikonu pro stažení."));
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

// The rows changed: every check still running is aborted and dropped, an account whose checking the user sees
// returns the display to idle, and the mail shown so far is announced.
void MailChecker::endCancelled()
{
    const bool shownChecking = !m_round->order.shownChecking().isEmpty();
    for (Job& job : m_round->jobs) {
        if (job.check) {
            AccountCheck* check = job.check.release();
            disconnect(check, nullptr, this, nullptr);
            check->abort();
            check->deleteLater();
        }
    }
    if (shownChecking) {
        showIdle();
    }
    finishRound();
}

void MailChecker::onRowsChanging()
{
    if (!m_round || m_round->cancelled) {
        return;
    }
    m_round->cancelled = true;
    QMetaObject::invokeMethod(this, &MailChecker::advance, Qt::QueuedConnection);
}

void MailChecker::onOnlineChanged(bool online)
{
    if (!online) {
        if (!m_round) {
            showOffline();
        }
        return;
    }
    if (!m_round && m_display.label() == labelOffline()) {
        m_display.setLabel(labelIdle());
        m_tray.refreshTip();
    }
    startOwed();
}

// The label and the tray's tooltip say why nothing is checked; statuses, icons and the envelope stay.
void MailChecker::showOffline()
{
    if (m_round || m_display.label() == labelOffline()) {
        return;
    }
    m_display.setLabel(labelOffline());
    m_tray.refreshTip();
}

void MailChecker::onGoingToSleep()
{
    m_wakeSettle.stop();
    if (m_timer1) {
        m_timer1->stop();
    }
}

void MailChecker::onWokeUp()
{
    // A fresh minute from the wake: the minutes slept are not ticked.
    if (m_timer1 && !(m_round && m_round->kind == Kind::CheckNow)) {
        m_timer1->start();
    }
    QList<Account> accounts;
    for (int row = 0; row < m_table.rowCount(); ++row) {
        if (m_table.account(row).active) {
            accounts.append(m_table.account(row));
        }
    }
    m_schedule.oweOverdue(accounts, m_clock());
    m_wakeSettle.start();
}

std::chrono::milliseconds MailChecker::minute() const
{
    return m_timer1 ? std::chrono::milliseconds(m_timer1->interval()) : TIMER1_MINUTE;
}

} // namespace posterak
