/*
 * Widens one chosen column by the room left over when the list is wider than all its columns
 * together.
 */
#include "base/layout/ColumnFit.h"

#include <numeric>

namespace posterak {

QList<int> fitColumns(const QList<int>& own, int stretching, int room)
{
    QList<int> widths = own;
    if (stretching < 0 || stretching >= widths.size()) {
        return widths;
    }
    const int total = std::accumulate(own.cbegin(), own.cend(), 0);
    if (room > total) {
        // Example: own {100, 200}, room 400 and stretching 1 give {100, 300}.
        widths[stretching] += room - total;
    }
    return widths;
}

} // namespace posterak
