#pragma once

#include <QList>
#include <algorithm>

namespace posterak::bench {

// The middle of the runs' times (the mean of the two middle ones for an even count): one slow run, a busy
// moment of the machine, does not move it. `values` must not be empty.
inline double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    const qsizetype middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

} // namespace posterak::bench
