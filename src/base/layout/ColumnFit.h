#pragma once

#include <QList>

namespace posterak {

// The widths a list shows its columns at: each column at its own width (as designed, remembered or set by the
// user), and one column, the one whose texts run longest (an account's name, a subject), widened by whatever room
// the others leave in a list made wider than its columns, so that no empty band stands beside cut texts.
// room: the width inside the list; a list narrower than its columns scrolls, and every column keeps its own width.
QList<int> fitColumns(const QList<int>& own, int stretching, int room);

} // namespace posterak
