#include "base/text/DisplayText.h"

#include <QCoreApplication>
#include <QStringList>
#include <algorithm>
#include <iterator>
#include <utility>

using namespace Qt::StringLiterals;

namespace posterak::displaytext {

namespace {

enum class CharClass {
    Keep,
    Space,
    Drop,
};

// How many combining marks one letter keeps: enough for the stacked accents of Vietnamese or of pointed Hebrew.
// More only pile up above and below the line, over the rows and the text around it.
constexpr int MOST_MARKS = 4;

// The characters Unicode lists as default-ignorable: they show nothing of their own (zero-width spaces and
// joiners, the soft hyphen, bidi controls, fillers, variation selectors, tags), yet can hide a part of a name
// from the eye, join letters that look like others, or smuggle text that the eye never reads.
bool isDefaultIgnorable(char32_t c)
{
    static constexpr std::pair<char32_t, char32_t> RANGES[] = {
        {0x00AD, 0x00AD},   {0x034F, 0x034F},   {0x061C, 0x061C}, {0x115F, 0x1160}, {0x17B4, 0x17B5},
        {0x180B, 0x180F},   {0x200B, 0x200F},   {0x202A, 0x202E}, {0x2060, 0x206F}, {0x3164, 0x3164},
        {0xFE00, 0xFE0F},   {0xFEFF, 0xFEFF},   {0xFFA0, 0xFFA0}, {0xFFF0, 0xFFF8}, {0x1BCA0, 0x1BCA3},
        {0x1D173, 0x1D17A}, {0xE0000, 0xE0FFF},
    };
    return std::any_of(std::begin(RANGES), std::end(RANGES),
                       [c](const auto& range) { return c >= range.first && c <= range.second; });
}

// Text from outside is untrusted: line breaks could forge lines of the header box, control characters
// and invisible ones could make a sender or subject read differently from what it is.
CharClass classify(char32_t c)
{
    switch (c) {
    case u'\t':
    case u'\n':
    case u'\v':
    case u'\f':
    case u'\r':
    case 0x0085: // next line
    case 0x2028: // line separator
    case 0x2029: // paragraph separator
        return CharClass::Space;
    default:
        break;
    }
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || isDefaultIgnorable(c)) {
        return CharClass::Drop;
    }
    return CharClass::Keep;
}

// Walks the text a character (a code point) at a time and hands `take` each one that stays, with its kind
// (Keep or Space), until `take` returns false. What classify drops never arrives, nor a combining mark beyond
// the most one letter keeps; a dropped character between two marks does not end the letter's marks.
template <typename Take> void walk(QStringView text, Take take)
{
    int marks = 0;
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype length =
            (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) ? 2 : 1;
        const QStringView piece = text.sliced(i, length);
        i += length;
        const char32_t c = length == 2 ? QChar::surrogateToUcs4(piece.at(0), piece.at(1)) : piece.at(0).unicode();
        const CharClass kind = classify(c);
        if (kind == CharClass::Drop) {
            continue;
        }
        if (kind == CharClass::Keep && QChar::isMark(c)) {
            if (++marks > MOST_MARKS) {
                continue;
            }
        } else {
            marks = 0;
        }
        if (!take(kind, piece)) {
            return;
        }
    }
}

// Where a text of more than `length` characters is cut: at `length`, or one before when that would leave half
// a surrogate pair behind.
qsizetype cutPosition(QStringView text, qsizetype length)
{
    if (length > 0 && text.at(length - 1).isHighSurrogate()) {
        return length - 1;
    }
    return length;
}

void wrapLine(QStringView line, int width, QStringList& out)
{
    while (line.size() > width) {
        qsizetype cut = line.left(width + 1).lastIndexOf(u' ');
        qsizetype next = cut + 1;
        if (cut <= 0) {
            // Half a surrogate pair is no character: the whole pair goes to the next line, unless it is all the
            // line holds.
            cut = cutPosition(line, width);
            if (cut == 0) {
                cut = width + 1;
            }
            next = cut;
        }
        out.append(line.left(cut).trimmed().toString());
        line = line.mid(next);
        while (line.startsWith(u' ')) {
            line = line.mid(1);
        }
    }
    out.append(line.toString());
}

} // namespace

QString cleanDisplayText(const QString& text, int maxLength)
{
    const qsizetype limit = qMax(0, maxLength);
    QString line;
    line.reserve(qMin(text.size(), limit + 1));
    bool pendingSpace = false;
    walk(text, [&](CharClass kind, QStringView piece) {
        if (kind == CharClass::Space || (piece.size() == 1 && piece.front().isSpace())) {
            pendingSpace = true;
            return true;
        }
        if (pendingSpace && !line.isEmpty()) {
            line.append(u' ');
        }
        pendingSpace = false;
        line.append(piece);
        return line.size() <= limit;
    });
    if (line.size() > limit) {
        line.truncate(cutPosition(line, limit));
        while (!line.isEmpty() && line.back() == u' ') {
            line.chop(1);
        }
    }
    return line;
}

QString cleanLine(const QString& text)
{
    QString line;
    line.reserve(text.size());
    walk(text, [&](CharClass kind, QStringView piece) {
        if (kind == CharClass::Space) {
            line.append(u' ');
        } else {
            line.append(piece);
        }
        return true;
    });
    return line;
}

QString cutToLength(const QString& text, int length)
{
    if (text.size() <= length) {
        return text;
    }
    return text.left(cutPosition(text, length));
}

QString cutForReading(const QString& text, int maxLength)
{
    if (text.size() <= maxLength) {
        return text;
    }
    const qsizetype cut = cutPosition(text, std::max(0, maxLength));
    return QStringView(text).first(cut).trimmed().toString() + u'…';
}

QString printableUid(const QString& uid)
{
    QString shown;
    shown.reserve(uid.size());
    for (const QChar c : uid) {
        if (c.unicode() > 0x20 && c.unicode() < 0x7f && c != u'\\') {
            shown.append(c);
        } else {
            shown.append(u"\\x"_s + QString::number(c.unicode(), 16).rightJustified(2, u'0'));
        }
    }
    return shown;
}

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
    const int tenths = (milliseconds + 50) / 100;
    // The decimal separator is the language's: a comma in Czech, a point in English.
    //: Seconds with one decimal: %1 the whole seconds, %2 the tenths.
    return QCoreApplication::translate("DisplayText", "%1,%2 s").arg(tenths / 10).arg(tenths % 10);
}

} // namespace posterak::displaytext
