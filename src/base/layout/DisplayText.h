#pragma once

#include <QString>

namespace posterak::displaytext {

// The line length, in characters, at which tooltips are wrapped: long enough for a sentence, short enough to
// read without moving the eyes across the screen.
constexpr int TOOLTIP_LINE = 70;

// The text broken into lines of at most `width` characters: at the last blank that fits, or inside a word
// that alone is longer than a line. Line breaks already in the text stay; blanks at a break are dropped.
QString wrap(const QString& text, int width = TOOLTIP_LINE);

// A time in milliseconds as seconds with one decimal, the Czech way: 2500 gives "2,5 s".
QString seconds(int milliseconds);

} // namespace posterak::displaytext
