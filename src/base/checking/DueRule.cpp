/*
 * An account is due whenever cas is a multiple of its interval.
 */
#include "base/checking/DueRule.h"

namespace posterak {

bool isDue(qint64 cas, const QString& prodleva)
{
    const std::optional<int> interval = checkInterval(prodleva);
    return interval && cas % *interval == 0;
}

} // namespace posterak
