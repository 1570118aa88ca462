#pragma once

#include <QString>
#include <optional>

namespace posterak {

// An account's check interval is the user's own text. Only a whole number of minutes from 1 to 32767
// (blanks around it allowed) is a usable interval: the editor accepts nothing else, and the scheduled
// round never checks an account whose stored text is anything else.
std::optional<int> checkInterval(const QString& prodleva);

} // namespace posterak
