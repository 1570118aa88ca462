#pragma once

#include <QString>

namespace posterak::displaytext {

// Text as people see it, in a list cell, a tooltip, a notification, a message box or a terminal: text from
// outside (a server's words and headers, unique ids, the account file) cleaned of whatever could forge lines or
// reorder what is read, cut where a reader sees the cut, and wrapped or formatted for the eye. Where the text is
// shown (and how wide) is the caller's; these only shape it. No cut ever falls between the two halves of a
// surrogate pair.

// Where a sender or subject is cut in what people read (lists, tooltips, the properties window).
constexpr int READING_LENGTH = 500;
// The line length, in characters, at which tooltips are wrapped: long enough for a sentence, short enough to
// read without moving the eyes across the screen.
constexpr int TOOLTIP_LINE = 70;

// One line fit for a list cell, tooltip or notification: control characters, the invisible characters (bidi
// controls, zero-width and other default-ignorable ones, tags), combining marks beyond four on one letter and line
// breaks removed (runs of blanks and breaks become one blank), cut to maxLength characters.
QString cleanDisplayText(const QString& text, int maxLength = 500);

// One line of a longer text shown line by line (a message's header): its spacing as it came, each line break
// or blank of another kind a single blank, removed what cleanDisplayText removes besides.
QString cleanLine(const QString& text);

// The text cut to at most `length` characters.
QString cutToLength(const QString& text, int length);

// A cleaned line cut to maxLength characters, with "…" after the cut so that the reader sees it is cut.
QString cutForReading(const QString& text, int maxLength = READING_LENGTH);

// A unique id as a person may see it: printable ASCII stays, every other byte is written \xNN.
QString printableUid(const QString& uid);

// The text broken into lines of at most `width` characters: at the last blank that fits, or inside a word
// that alone is longer than a line. Line breaks already in the text stay; blanks at a break are dropped.
QString wrap(const QString& text, int width = TOOLTIP_LINE);

// A time of no less than zero milliseconds as seconds with one decimal, in the language of the texts: 2500 gives
// "2,5 s" in Czech, "2.5 s" in English.
QString seconds(int milliseconds);

} // namespace posterak::displaytext
