/*
 * Places a control in a grown window by treating the horizontal and vertical axes separately, each
 * by the same anchor rule.
 */
#include "base/layout/Anchors.h"

#include <algorithm>

namespace posterak {

namespace {

// One axis: the control's start and length after the window grew by `growth`.
std::pair<int, int> anchorAxis(int start, int length, int growth, bool nearEdge, bool farEdge)
{
    // Example with growth 100, start 10 and length 50: both edges give (10, 150), far only gives
    // (110, 50), near only gives (10, 50), and neither gives (60, 50).
    if (farEdge && nearEdge) {
        return {start, length + growth};
    }
    if (farEdge) {
        return {start + growth, length};
    }
    if (nearEdge) {
        return {start, length};
    }
    return {start + growth / 2, length};
}

} // namespace

QRect anchoredGeometry(const QRect& designed, const QSize& designedSize, const QSize& size, Anchors anchors)
{
    // Growth is clamped to zero, so a window below its designed size leaves every control as
    // drawn.
    const int growX = std::max(0, size.width() - designedSize.width());
    const int growY = std::max(0, size.height() - designedSize.height());
    const auto [x, width] = anchorAxis(designed.x(), designed.width(), growX, anchors.testFlag(Anchor::Left),
                                       anchors.testFlag(Anchor::Right));
    const auto [y, height] = anchorAxis(designed.y(), designed.height(), growY, anchors.testFlag(Anchor::Top),
                                        anchors.testFlag(Anchor::Bottom));
    return {x, y, width, height};
}

} // namespace posterak
