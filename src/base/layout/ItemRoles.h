#pragma once

#include <Qt>

namespace posterak::itemroles {

// A row that stands out from the others (bool); the windows draw its text bold.
constexpr int EMPHASIS = Qt::UserRole + 1;

} // namespace posterak::itemroles
