/*
 * Wraps text to a width in characters while keeping its own line breaks, and writes milliseconds
 * as seconds with a decimal comma.
 */
#include "base/layout/DisplayText.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace posterak::displaytext {

namespace {

void wrapLine(QStringView line, int width, QStringList& out)
{
    while (line.size() > width) {
        // Looking at width + 1 characters lets a blank just past the width serve as the break.
        // Width 5 on "hello world" cuts at index 5, giving "hello" and "world".
        qsizetype cut = line.left(width + 1).lastIndexOf(u' ');
        qsizetype next = cut + 1;
        // When there is no blank, or only a leading one, the line is cut hard at the width.
        if (cut <= 0) {
            cut = width;
            // Half a surrogate pair is no character: the whole pair goes to the next line.
            if (line.at(cut - 1).isHighSurrogate()) {
                // At width 1 the cut moves forward to 2 instead, so the pair still stays together.
                cut = cut > 1 ? cut - 1 : cut + 1;
            }
            next = cut;
        }
        out.append(line.left(cut).trimmed().toString());
        line = line.mid(next);
        // Blanks left at the start of the next line are dropped, so it does not begin indented.
        while (line.startsWith(u' ')) {
            line = line.mid(1);
        }
    }
    out.append(line.toString());
}

} // namespace

QString wrap(const QString& text, int width)
{
    QStringList lines;
    for (const QStringView line : QStringView(text).split(u'\n')) {
        wrapLine(line, width, lines);
    }
    return lines.join(u'\n');
}

QString seconds(int milliseconds)
{
    // Example: 1500 gives "1.5", then "1,5 s".
    QString number = QString::number(milliseconds / 1000.0, 'f', 1);
    number.replace(u'.', u',');
    return number + u" s"_s;
}

} // namespace posterak::displaytext
