/*
 * Keeps one Account record per place, plus running counts per server, the busy mailboxes and
 * m_turn, the account being shown. startNext() and finished() keep the limits as checks start and
 * end; nextStep() moves the shown effects forward from m_turn, and wakeAt() tells the round when a
 * held result's wait ends. A time of -1 marks "not started" or "not finished".
 */
#include "base/checking/EffectOrder.h"

#include <algorithm>

namespace posterak {

namespace {

// The newline keeps server and mailbox apart within the key.
QString mailboxKey(const SessionPlace& place)
{
    return place.server + u'\n' + place.mailbox;
}

} // namespace

// Limits below 1 become 1; otherwise a total of 0 would let startNext() start nothing ever.
EffectOrder::EffectOrder(QList<SessionPlace> places, SessionLimits limits)
    : m_limits{std::max(limits.total, 1), std::max(limits.perServer, 1)}
{
    m_accounts.reserve(places.size());
    for (SessionPlace& place : places) {
        m_accounts.append({std::move(place)});
    }
}

bool EffectOrder::mayStart(const Account& account) const
{
    // An account starts only once, only while its server has a free session, and never while
    // another account uses the same mailbox.
    return account.startedAt < 0 && m_runningAt.value(account.place.server) < m_limits.perServer &&
           !m_busyMailboxes.contains(mailboxKey(account.place));
}

std::optional<qsizetype> EffectOrder::startNext(qint64 nowMs)
{
    if (m_running >= m_limits.total) {
        return std::nullopt;
    }
    // List order is kept, but an earlier account blocked at its server is passed over for a later
    // one at another server.
    for (qsizetype index = 0; index < m_accounts.size(); ++index) {
        Account& account = m_accounts[index];
        if (mayStart(account)) {
            ++m_running;
            ++m_runningAt[account.place.server];
            m_busyMailboxes.insert(mailboxKey(account.place));
            account.startedAt = nowMs;
            return index;
        }
    }
    return std::nullopt;
}

void EffectOrder::finished(qsizetype account, qint64 nowMs)
{
    Account& state = m_accounts[account];
    // Ignoring accounts that never started or already finished keeps the counters from being
    // decremented twice.
    if (state.startedAt < 0 || state.finishedAt >= 0) {
        return;
    }
    state.finishedAt = nowMs;
    --m_running;
    --m_runningAt[state.place.server];
    m_busyMailboxes.remove(mailboxKey(state.place));
}

bool EffectOrder::isFinished(qsizetype account) const
{
    return m_accounts.at(account).finishedAt >= 0;
}

qint64 EffectOrder::holdEnd(qsizetype account) const
{
    const Account& state = m_accounts.at(account);
    // Example: a later check took 2000 ms and ended at 10000 while the turn's account started at
    // 9000, so the hold ends at 10000 + max(500, 1000) = 11000.
    const qint64 took = state.finishedAt - state.startedAt;
    // Waiting begins when the account whose turn it is has started too.
    const qint64 waitingSince = std::max(state.finishedAt, m_accounts.at(m_turn).startedAt);
    return waitingSince + std::max(MIN_HOLD_MS, took / 2);
}

// The first result after the account whose turn it is, that waits for its turn.
std::optional<qsizetype> EffectOrder::heldLater() const
{
    for (qsizetype later = m_turn + 1; later < m_accounts.size(); ++later) {
        if (isFinished(later) && !m_accounts.at(later).resultShown) {
            return later;
        }
    }
    return std::nullopt;
}

std::optional<EffectOrder::Step> EffectOrder::nextStep(qint64 nowMs)
{
    // A result that came after its account gave up its turn is shown as soon as it comes.
    for (qsizetype account = 0; account < m_turn; ++account) {
        Account& state = m_accounts[account];
        if (state.yielded && !state.resultShown && isFinished(account)) {
            state.resultShown = true;
            return Step{StepKind::Result, account};
        }
    }
    if (m_turn >= m_accounts.size()) {
        return std::nullopt;
    }
    Account& turn = m_accounts[m_turn];
    // The turn waits for its account to start, then shows its checking effects, then its result;
    // m_turn moves on only with a result or a yield.
    if (turn.startedAt < 0) {
        return std::nullopt;
    }
    if (!turn.checkingShown) {
        turn.checkingShown = true;
        return Step{StepKind::Checking, m_turn};
    }
    if (isFinished(m_turn)) {
        turn.resultShown = true;
        return Step{StepKind::Result, m_turn++};
    }
    // Once a later result has been held long enough, the turn is given up and the search recurses,
    // which can show that held result in the same call.
    if (const std::optional<qsizetype> later = heldLater(); later && nowMs >= holdEnd(*later)) {
        turn.yielded = true;
        ++m_turn;
        return nextStep(nowMs);
    }
    return std::nullopt;
}

std::optional<qint64> EffectOrder::wakeAt() const
{
    // An account that has not started yet keeps its turn until it has; a check's end wakes the round then.
    if (m_turn >= m_accounts.size() || m_accounts.at(m_turn).startedAt < 0 || isFinished(m_turn)) {
        return std::nullopt;
    }
    if (const std::optional<qsizetype> later = heldLater()) {
        return holdEnd(*later);
    }
    return std::nullopt;
}

bool EffectOrder::isDone() const
{
    // True for a round with no accounts.
    return std::all_of(m_accounts.begin(), m_accounts.end(), [](const Account& state) { return state.resultShown; });
}

QList<qsizetype> EffectOrder::shownChecking() const
{
    QList<qsizetype> accounts;
    for (qsizetype account = 0; account < m_accounts.size(); ++account) {
        // An account that yielded its turn stays listed until its late result is shown.
        if (m_accounts.at(account).checkingShown && !m_accounts.at(account).resultShown) {
            accounts.append(account);
        }
    }
    return accounts;
}

} // namespace posterak
