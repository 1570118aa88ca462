#pragma once

#include <QFlags>
#include <QRect>
#include <QSize>

namespace posterak {

// The edges of its window a control keeps its distance to when the window grows. A control held to
// left and right grows with the window's width, one held to the right alone moves with the right edge,
// one held to the left alone stays, and one held to neither keeps its place to the middle; the same goes
// for top and bottom. The windows are drawn at their
// designed size, which is also their smallest, so every control stands where it was drawn until the
// user makes a window larger.
enum class Anchor { Left = 1, Top = 2, Right = 4, Bottom = 8 };
Q_DECLARE_FLAGS(Anchors, Anchor)
Q_DECLARE_OPERATORS_FOR_FLAGS(Anchors)

// Where a control drawn at `designed` in a window of `designedSize` stands in a window of `size`. A window
// smaller than designed counts as designed, so no control shrinks below the size it was drawn in.
QRect anchoredGeometry(const QRect& designed, const QSize& designedSize, const QSize& size, Anchors anchors);

} // namespace posterak
