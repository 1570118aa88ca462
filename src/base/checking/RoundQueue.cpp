#include "base/checking/RoundQueue.h"

#include "base/accounts/AccountTable.h"
#include "base/checking/BackOff.h"
#include "base/checking/MachineState.h"

#include <utility>

namespace posterak {

namespace {

constexpr std::chrono::milliseconds TIMER1_MINUTE{60000};

} // namespace

RoundQueue::RoundQueue(const AccountTable& table, QTimer* timer1, MachineState* machine, Clock clock, QObject* parent)
    : QObject(parent), m_table(table), m_timer1(timer1), m_machine(machine),
      m_clock(clock ? std::move(clock) : Clock([] { return QDateTime::currentDateTime(); })), m_schedule(m_clock())
{
    m_wakeSettle.setSingleShot(true);
    m_wakeSettle.setInterval(WAKE_SETTLE_MS);
    connect(&m_wakeSettle, &QTimer::timeout, this, &RoundQueue::startOwed);
    if (machine) {
        connect(machine, &MachineState::onlineChanged, this, &RoundQueue::onOnlineChanged);
        connect(machine, &MachineState::goingToSleep, this, &RoundQueue::onGoingToSleep);
        connect(machine, &MachineState::wokeUp, this, &RoundQueue::onWokeUp);
    }
}

qint64 RoundQueue::cas() const
{
    return m_cas;
}

bool RoundQueue::isRunning() const
{
    return m_running.has_value();
}

void RoundQueue::tick()
{
    ++m_cas;
    if (m_running || hasPending()) {
        m_pendingTicks.append(m_cas);
        return;
    }
    startScheduled({m_cas});
}

void RoundQueue::checkNow()
{
    if (m_running || hasPending()) {
        m_checkNowPending = true;
        return;
    }
    startCheckNow();
}

void RoundQueue::roundEnded()
{
    const bool checkNow = m_running == RoundKind::CheckNow;
    m_running.reset();
    if (checkNow && m_timer1) {
        m_timer1->start();
    }
    QMetaObject::invokeMethod(this, &RoundQueue::startPending, Qt::QueuedConnection);
}

void RoundQueue::checked(const Account& account, bool failed)
{
    m_schedule.checked(account, m_cas, m_clock(), failed);
}

QString RoundQueue::nextAttemptText(const Account& account) const
{
    const std::optional<qint64> next = m_schedule.nextAttempt(account);
    return next ? BackOff::nextAttemptText(*next, m_cas, m_clock(), minute()) : QString();
}

bool RoundQueue::isOffline() const
{
    return m_machine && !m_machine->isOnline();
}

void RoundQueue::startScheduled(const QList<qint64>& ticks)
{
    QList<int> rows;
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
                rows.append(row);
            }
        } else if (m_schedule.isOwed(account) && !isOffline()) {
            rows.append(row);
        }
    }
    if (isOffline()) {
        Q_EMIT offlineChanged(true);
        return;
    }
    if (rows.isEmpty()) {
        return;
    }
    m_running = RoundKind::Scheduled;
    Q_EMIT roundDue(RoundKind::Scheduled, rows);
}

// The accounts owed a check since the network or the machine came back, as a scheduled round.
void RoundQueue::startOwed()
{
    if (isOffline() || (m_machine && m_machine->isAsleep()) || !m_schedule.owesAny()) {
        return;
    }
    if (m_running || hasPending()) {
        m_owedPending = true;
        return;
    }
    startScheduled({});
}

void RoundQueue::startCheckNow()
{
    m_pendingTicks.clear();
    m_checkNowPending = false;
    m_owedPending = false;
    // Check now checks every active account, so nothing is owed any more.
    m_schedule.forgetOwed();
    // Running from here on: a tick that comes while the summary's window is made waits for the round.
    m_running = RoundKind::CheckNow;
    Q_EMIT checkNowStarting();
    // The main session's Quit would come here; rounds never overlap, so no session of a round is left to end.
    if (m_timer1) {
        m_timer1->stop();
    }
    // The rows as they are now, after the summary's window had its say.
    QList<int> rows;
    for (int row = 0; row < m_table.rowCount(); ++row) {
        if (m_table.account(row).active) {
            rows.append(row);
        }
    }
    Q_EMIT roundDue(RoundKind::CheckNow, rows);
}

bool RoundQueue::hasPending() const
{
    return m_checkNowPending || !m_pendingTicks.isEmpty() || m_owedPending;
}

void RoundQueue::startPending()
{
    if (m_running) {
        return;
    }
    if (m_checkNowPending) {
        startCheckNow();
    } else if (!m_pendingTicks.isEmpty() || m_owedPending) {
        m_owedPending = false;
        startScheduled(std::exchange(m_pendingTicks, {}));
    }
}

void RoundQueue::onOnlineChanged(bool online)
{
    if (!m_running) {
        Q_EMIT offlineChanged(!online);
    }
    if (online) {
        startOwed();
    }
}

void RoundQueue::onGoingToSleep()
{
    m_wakeSettle.stop();
    if (m_timer1) {
        m_timer1->stop();
    }
}

void RoundQueue::onWokeUp()
{
    // A fresh minute from the wake: the minutes slept are not ticked.
    if (m_timer1 && m_running != RoundKind::CheckNow) {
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

std::chrono::milliseconds RoundQueue::minute() const
{
    return m_timer1 ? std::chrono::milliseconds(m_timer1->interval()) : TIMER1_MINUTE;
}

} // namespace posterak
