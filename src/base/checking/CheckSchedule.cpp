/*
 * Keeps one State per mailbox, created on first write through operator[] and read through value(),
 * which yields a default State for an account never seen. Each State carries a BackOff, the time
 * of the last check and whether a check is owed; the round asks isDue() and reports through
 * checked(), missed() and oweOverdue().
 */
#include "base/checking/CheckSchedule.h"

#include "base/accounts/Interval.h"

#include <algorithm>

namespace posterak {

CheckSchedule::CheckSchedule(const QDateTime& start) : m_start(start)
{
}

bool CheckSchedule::isDue(const Account& account, const QList<qint64>& minutes) const
{
    const std::optional<int> interval = checkInterval(account.interval);
    if (!interval) {
        return false;
    }
    // An unknown account gets a BackOff with no failures, so it falls back to the plain interval
    // rule.
    const BackOff backOff = m_states.value(MailboxId::of(account)).backOff;
    // Due if any given minute is due; with minutes 5 and 6 and interval 3, minute 6 makes it due.
    return std::any_of(minutes.begin(), minutes.end(), [&](qint64 minute) { return backOff.isDue(minute, *interval); });
}

void CheckSchedule::checked(const Account& account, qint64 cas, const QDateTime& at, bool failed)
{
    State& state = m_states[MailboxId::of(account)];
    state.lastCheck = at;
    state.owed = false;
    if (!failed) {
        state.backOff.succeeded();
    } else if (const std::optional<int> interval = checkInterval(account.interval)) {
        state.backOff.failed(cas, *interval);
    }
}

std::optional<qint64> CheckSchedule::nextAttempt(const Account& account) const
{
    return m_states.value(MailboxId::of(account)).backOff.nextAttempt();
}

void CheckSchedule::missed(const Account& account)
{
    m_states[MailboxId::of(account)].owed = true;
}

bool CheckSchedule::isOwed(const Account& account) const
{
    return m_states.value(MailboxId::of(account)).owed;
}

void CheckSchedule::oweOverdue(const QList<Account>& accounts, const QDateTime& now)
{
    for (const Account& account : accounts) {
        const std::optional<int> interval = checkInterval(account.interval);
        if (!interval) {
            continue;
        }
        State& state = m_states[MailboxId::of(account)];
        const QDateTime since = state.lastCheck.isValid() ? state.lastCheck : m_start;
        // Example: last check at 10:00, interval 15, now 10:20; 10:15 is at or before 10:20, so
        // the account is owed. An invalid start with no check yet makes it owed at once.
        if (!since.isValid() || since.addSecs(qint64(*interval) * 60) <= now) {
            state.owed = true;
        }
    }
}

bool CheckSchedule::owesAny() const
{
    return std::any_of(m_states.begin(), m_states.end(), [](const State& state) { return state.owed; });
}

void CheckSchedule::forgetOwed()
{
    for (State& state : m_states) {
        state.owed = false;
    }
}

} // namespace posterak
