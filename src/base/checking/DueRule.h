#pragma once

#include "base/accounts/Interval.h"

#include <QString>

namespace posterak {

// Whether an account with this interval text is due at minute cas (cas counts ticks from 1).
bool isDue(qint64 cas, const QString& prodleva);

} // namespace posterak
