#pragma once

#include <QDateTime>
#include <QString>
#include <chrono>
#include <optional>

namespace posterak {

// When an account whose server keeps failing is tried next.
//
// One failure may be a passing fault, so after it the account keeps its schedule. From the second failure in a
// row on, the wait before the next attempt doubles with each further failure (two, four, eight times its
// interval), up to MAX_WAIT_MINUTES, or the account's own interval when that is longer. The first success returns
// the account to its interval.
//
// Times are minutes of the round's counter cas; which account a BackOff belongs to, and when a minute ticks, are
// the round's. nextAttemptText() turns the minute into the words of a tooltip.
class BackOff
{
public:
    static constexpr int FAILURES_BEFORE_BACKING_OFF = 2;
    static constexpr int MAX_WAIT_MINUTES = 60;

    // The check at minute cas failed; interval is the account's own, in minutes (1 or more).
    void failed(qint64 cas, int interval);
    void succeeded();

    int failures() const;
    // The minute of the next attempt while the account is backed off; none while it keeps its schedule.
    std::optional<qint64> nextAttempt() const;
    // Whether an account with this interval is to be checked at minute cas.
    bool isDue(qint64 cas, int interval) const;

    // "Další pokus v 14:32.": when minute next comes, counted from minute cas at the time now.
    static QString nextAttemptText(qint64 next, qint64 cas, const QDateTime& now, std::chrono::milliseconds minute);

private:
    int m_failures = 0;
    qint64 m_nextAttempt = 0;
};

} // namespace posterak
