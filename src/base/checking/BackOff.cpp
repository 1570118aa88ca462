#include "base/checking/BackOff.h"

#include <QLocale>
#include <algorithm>

namespace posterak {

using namespace Qt::StringLiterals;

void BackOff::failed(qint64 cas, int interval)
{
    ++m_failures;
    if (m_failures < FAILURES_BEFORE_BACKING_OFF) {
        return;
    }
    const qint64 own = std::max(interval, 1);
    const qint64 longest = std::max<qint64>(own, MAX_WAIT_MINUTES);
    // The doubling stops at the longest wait long before the shift could overflow.
    const int doublings = std::min(m_failures - 1, 30);
    const qint64 wait = std::min(own << doublings, longest);
    m_nextAttempt = cas + wait;
}

void BackOff::succeeded()
{
    m_failures = 0;
    m_nextAttempt = 0;
}

int BackOff::failures() const
{
    return m_failures;
}

std::optional<qint64> BackOff::nextAttempt() const
{
    if (m_failures < FAILURES_BEFORE_BACKING_OFF) {
        return std::nullopt;
    }
    return m_nextAttempt;
}

bool BackOff::isDue(qint64 cas, int interval) const
{
    if (const std::optional<qint64> next = nextAttempt()) {
        return cas >= *next;
    }
    return cas % std::max(interval, 1) == 0;
}

QString BackOff::nextAttemptText(qint64 next, qint64 cas, const QDateTime& now, std::chrono::milliseconds minute)
{
    const QDateTime at = now.addMSecs(std::max<qint64>(next - cas, 0) * minute.count());
    const QLocale czech(QLocale::Czech, QLocale::CzechRepublic);
    if (at.date() == now.date()) {
        return u"Další pokus v "_s + czech.toString(at.time(), u"H:mm"_s) + u'.';
    }
    return u"Další pokus "_s + czech.toString(at.date(), u"d. M."_s) + u" v "_s + czech.toString(at.time(), u"H:mm"_s) +
           u'.';
}

} // namespace posterak
