#include "base/checking/BackOff.h"

#include <QCoreApplication>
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
    // Digits and the formats of the language chosen at start; the C locale leaves no month name to the system.
    const QString time = QLocale::c().toString(at.time(), u"H:mm"_s);
    if (at.date() == now.date()) {
        return QCoreApplication::translate("BackOff", "Další pokus v %1.").arg(time);
    }
    const QString date = QLocale::c().toString(at.date(), QCoreApplication::translate("BackOff", "d. M."));
    return QCoreApplication::translate("BackOff", "Další pokus %1 v %2.").arg(date, time);
}

} // namespace posterak
