#include "HeaderDecoder.h"

#include <QByteArrayList>
#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <gmime/gmime.h>
#include <memory>

using namespace Qt::StringLiterals;

namespace posterak::pop3 {

namespace {

struct GFreeDeleter
{
    void operator()(char* text) const { g_free(text); }
};
using GCharPtr = std::unique_ptr<char, GFreeDeleter>;

struct GObjectDeleter
{
    void operator()(gpointer object) const { g_object_unref(object); }
};
using AddressList = std::unique_ptr<InternetAddressList, GObjectDeleter>;

// Initialised once for the whole process (C++ guarantees a thread-safe first call) and never
// changed afterwards, so every thread may share it. 8-bit text that is not UTF-8 is most likely
// Czech mail from Windows, then from older Unix systems.
GMimeParserOptions* parserOptions()
{
    static GMimeParserOptions* const options = [] {
        g_mime_init();
        GMimeParserOptions* created = g_mime_parser_options_new();
        const char* fallback[] = {"UTF-8", "windows-1250", "iso-8859-2", nullptr};
        g_mime_parser_options_set_fallback_charsets(created, fallback);
        g_mime_parser_options_set_rfc2047_compliance_mode(created, GMIME_RFC_COMPLIANCE_LOOSE);
        g_mime_parser_options_set_address_compliance_mode(created, GMIME_RFC_COMPLIANCE_LOOSE);
        return created;
    }();
    return options;
}

QString fromGMime(const GCharPtr& text)
{
    return text ? QString::fromUtf8(text.get()) : QString();
}

// One field of the header as the server sent it: its name (empty for a line that is not a
// field) and its raw lines, folded continuation lines included.
struct RawField
{
    QByteArray name;
    QByteArrayList lines;

    // RFC 5322 §2.2.3: unfolding removes the line breaks, the whitespace after them stays.
    QByteArray unfoldedValue() const
    {
        QByteArray value = lines.join();
        if (!name.isEmpty()) {
            value.remove(0, value.indexOf(':') + 1);
        }
        return value.trimmed();
    }
};

bool isFieldNameChar(char c)
{
    return c >= 33 && c <= 126 && c != ':';
}

// RFC 5322 §3.6.8 field name, allowing the obsolete whitespace before the colon.
QByteArray fieldName(const QByteArray& line)
{
    const qsizetype colon = line.indexOf(':');
    if (colon <= 0) {
        return {};
    }
    const QByteArray name = line.left(colon).trimmed();
    if (name.isEmpty() || !std::all_of(name.cbegin(), name.cend(), isFieldNameChar)) {
        return {};
    }
    return name;
}

// Splits the header block into fields here rather than with GMime's parser, which gives up on the
// whole block when its first line is not a field and drops malformed lines the header box should show.
QList<RawField> splitFields(const QByteArray& block)
{
    QList<RawField> fields;
    for (QByteArray line : block.split('\n')) {
        if (line.endsWith('\r')) {
            line.chop(1);
        }
        if (line.isEmpty()) {
            break; // the empty line that ends the header
        }
        const bool continuation = line.front() == ' ' || line.front() == '\t';
        if (continuation && !fields.isEmpty()) {
            fields.last().lines.append(line);
            continue;
        }
        fields.append(RawField{continuation ? QByteArray() : fieldName(line), {line}});
    }
    return fields;
}

// GMime 3.2 joins the text of adjacent encoded words of one charset and encoding before decoding
// it, so a padded base64 word ends the decoding and the words after it vanish
// ("=?UTF-8?B?YQ==?= =?UTF-8?B?Yg==?=" gives "a"). Joined Q words decode correctly, also where a
// letter is split between two words, so every base64 word is handed over as the same bytes in Q form.
QByteArray base64WordsAsQ(const QByteArray& value)
{
    static const QRegularExpression base64Word(uR"(=\?([^?\s]+)\?[Bb]\?([^?\s]+)\?=)"_s);
    const QString scanned = QString::fromLatin1(value); // one character per byte: offsets stay the same
    QByteArray result;
    qsizetype copied = 0;
    for (const QRegularExpressionMatch& word : base64Word.globalMatch(scanned)) {
        const auto bytes =
            QByteArray::fromBase64Encoding(word.captured(2).toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (!bytes || bytes.decoded.isEmpty()) {
            continue; // left to GMime as it stands
        }
        result += value.mid(copied, word.capturedStart() - copied);
        result += "=?" + word.captured(1).toLatin1() + "?Q?=" + bytes.decoded.toHex('=').toUpper() + "?=";
        copied = word.capturedEnd();
    }
    result += value.mid(copied);
    return result;
}

QByteArray decodeText(const QByteArray& value)
{
    const QByteArray prepared = base64WordsAsQ(value);
    const GCharPtr decoded(g_mime_utils_header_decode_text(parserOptions(), prepared.constData()));
    return decoded ? QByteArray(decoded.get()) : QByteArray();
}

// Addresses in the form a person reads; a From that holds no address is shown as plain text.
QString decodeAddresses(const QByteArray& value)
{
    const QByteArray prepared = base64WordsAsQ(value);
    const AddressList list(internet_address_list_parse(parserOptions(), prepared.constData()));
    if (list && internet_address_list_length(list.get()) > 0) {
        const GCharPtr text(internet_address_list_to_string(list.get(), nullptr, FALSE));
        return fromGMime(text);
    }
    return QString::fromUtf8(decodeText(value));
}

enum class CharClass { Keep, Space, Drop };

// Server text is untrusted: line breaks could forge lines of the header box, control characters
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

// One line of the header box: same spacing as sent, but nothing that breaks or reorders the line.
QString cleanHeaderLine(const QString& text)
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

// A field shows as sent, folding kept, when there was nothing to decode; otherwise as one line
// with its decoded value.
void appendHeaderLines(const RawField& field, const QByteArray& unfolded, const QByteArray& decoded, QStringList& lines)
{
    if (field.name.isEmpty()) {
        lines.append(cleanHeaderLine(QString::fromUtf8(decodeText(field.lines.join()))));
        return;
    }
    if (decoded == unfolded) {
        for (const QByteArray& line : field.lines) {
            lines.append(cleanHeaderLine(QString::fromUtf8(line)));
        }
        return;
    }
    lines.append(cleanHeaderLine(QString::fromUtf8(field.name + ": " + decoded)));
}

bool hasName(const RawField& field, QByteArrayView name)
{
    return field.name.compare(name, Qt::CaseInsensitive) == 0;
}

} // namespace

DecodedHeader decodeHeader(const QByteArray& raw)
{
    // A NUL would end the text early in every C-string call of GMime.
    QByteArray block = raw;
    block.replace('\0', ' ');

    DecodedHeader header;
    bool haveFrom = false;
    bool haveSubject = false;
    bool haveDate = false;
    QStringList lines;
    for (const RawField& field : splitFields(block)) {
        const QByteArray unfolded = field.unfoldedValue();
        const QByteArray decoded = field.name.isEmpty() ? QByteArray() : decodeText(unfolded);
        appendHeaderLines(field, unfolded, decoded, lines);
        if (!haveFrom && hasName(field, "From")) {
            header.from = cleanDisplayText(decodeAddresses(unfolded));
            haveFrom = true;
        } else if (!haveSubject && hasName(field, "Subject")) {
            header.subject = cleanDisplayText(QString::fromUtf8(decoded));
            haveSubject = true;
        } else if (!haveDate && hasName(field, "Date")) {
            header.date = cleanDisplayText(QString::fromUtf8(decoded));
            haveDate = true;
        }
    }
    header.text = lines.join(u"\r\n"_s);
    return header;
}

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
        qsizetype cut = limit;
        if (cut > 0 && line.at(cut - 1).isHighSurrogate()) {
            --cut;
        }
        line.truncate(cut);
        while (!line.isEmpty() && line.back() == u' ') {
            line.chop(1);
        }
    }
    return line;
}

} // namespace posterak::pop3
