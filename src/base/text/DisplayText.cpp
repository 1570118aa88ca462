#include "base/text/DisplayText.h"

#include <QStringList>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace posterak::displaytext {

namespace {

enum class CharClass {
    Keep,
    Space,
    Drop,
};

// Text from outside is untrusted: line breaks could forge lines of the header box, control characters
// and bidi controls could make a subject read differently from what it is.
CharClass classify(char16_t c)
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
    case 0x061C: // Arabic letter mark
    case 0x200E: // left-to-right mark
    case 0x200F: // right-to-left mark
        return CharClass::Drop;
    default:
        break;
    }
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) {
        return CharClass::Drop;
    }
    if ((c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069)) {
        return CharClass::Drop;
    }
    return CharClass::Keep;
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
    for (const QChar c : text) {
        const CharClass kind = classify(c.unicode());
        if (kind == CharClass::Drop) {
            continue;
        }
        if (kind == CharClass::Space || c.isSpace()) {
            pendingSpace = true;
            continue;
        }
        if (pendingSpace && !line.isEmpty()) {
            line.append(u' ');
        }
        pendingSpace = false;
        line.append(c);
        if (line.size() > limit) {
            break;
        }
    }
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
    for (const QChar c : text) {
        switch (classify(c.unicode())) {
        case CharClass::Keep:
            line.append(c);
            break;
        case CharClass::Space:
            line.append(u' ');
            break;
        case CharClass::Drop:
            break;
        }
    }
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
    QString number = QString::number(milliseconds / 1000.0, 'f', 1);
    number.replace(u'.', u',');
    return number + u" s"_s;
}

} // namespace posterak::displaytext
