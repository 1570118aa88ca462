#include "base/accounts/Interval.h"

namespace posterak {

namespace {

constexpr int MAX_INTERVAL = 32767;
constexpr qsizetype MAX_DIGITS = 5;

} // namespace

std::optional<int> checkInterval(const QString& prodleva)
{
    const QString digits = prodleva.trimmed();
    // Leading zeros are harmless, but a longer text cannot be in range and must not overflow the conversion.
    qsizetype significant = 0;
    for (const QChar c : digits) {
        if (c < u'0' || c > u'9') {
            return std::nullopt;
        }
        if (significant > 0 || c != u'0') {
            ++significant;
        }
    }
    if (digits.isEmpty() || significant > MAX_DIGITS) {
        return std::nullopt;
    }
    const int interval = digits.toInt();
    if (interval < 1 || interval > MAX_INTERVAL) {
        return std::nullopt;
    }
    return interval;
}

} // namespace posterak
