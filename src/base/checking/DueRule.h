#pragma once

#include <QString>
#include <optional>

namespace posterak {

// When a scheduled round checks an account. The interval is the user's own text: only a whole number of
// minutes from 1 to 32767 (blanks around it allowed) schedules the account; anything else never comes due
// on schedule, though check now still checks the account.
std::optional<int> checkInterval(const QString& prodleva);

// Whether an account with this interval text is due at minute cas (cas counts ticks from 1).
bool isDue(qint64 cas, const QString& prodleva);

} // namespace posterak
