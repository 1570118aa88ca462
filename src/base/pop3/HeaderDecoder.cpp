#include "base/pop3/HeaderDecoder.h"

#include "base/text/DisplayText.h"

#include <QLibrary>
#include <QRegularExpression>
#include <QStringList>
#include <QVarLengthArray>
#include <algorithm>
#include <gmime/gmime.h>
#include <memory>

using namespace Qt::StringLiterals;

namespace posterak::pop3 {

namespace {

// The GMime functions the decoder calls. On Linux GMime is opened at the first header to decode rather than linked
// with the program: with what it pulls in (GLib's GIO and GObject, GPGME, libidn2, libmount) it would take about
// 1.6 MB of a program that waits in the tray for most of its life and reads no header there.
#define POSTERAK_GMIME_FUNCTIONS(X)                                                                                    \
    X(g_mime_init)                                                                                                     \
    X(g_mime_parser_options_new)                                                                                       \
    X(g_mime_parser_options_set_fallback_charsets)                                                                     \
    X(g_mime_parser_options_set_rfc2047_compliance_mode)                                                               \
    X(g_mime_parser_options_set_address_compliance_mode)                                                               \
    X(g_mime_utils_header_decode_text)                                                                                 \
    X(internet_address_list_parse)                                                                                     \
    X(internet_address_list_length)                                                                                    \
    X(internet_address_list_to_string)                                                                                 \
    X(g_object_unref)                                                                                                  \
    X(g_free)

struct GMime
{
#define POSTERAK_GMIME_POINTER(name) decltype(&::name) name = nullptr;
    POSTERAK_GMIME_FUNCTIONS(POSTERAK_GMIME_POINTER)
#undef POSTERAK_GMIME_POINTER
    // Null when GMime could not be opened: the header is then shown as sent, undecoded.
    GMimeParserOptions* options = nullptr;
};

GMime openGMime()
{
    GMime gmime;
#ifdef POSTERAK_GMIME_LIBRARY
    // Never unloaded: the options made below live as long as the process.
    QLibrary library(QString::fromUtf8(POSTERAK_GMIME_LIBRARY));
    if (!library.load()) {
        qCritical("The header decoder cannot open GMime: %s", qUtf8Printable(library.errorString()));
        return gmime;
    }
#define POSTERAK_GMIME_RESOLVE(name)                                                                                   \
    gmime.name = reinterpret_cast<decltype(&::name)>(library.resolve(#name));                                          \
    if (gmime.name == nullptr) {                                                                                       \
        qCritical("The header decoder finds no %s in %s", #name, POSTERAK_GMIME_LIBRARY);                              \
        return GMime();                                                                                                \
    }
#else
#define POSTERAK_GMIME_RESOLVE(name) gmime.name = &::name;
#endif
    POSTERAK_GMIME_FUNCTIONS(POSTERAK_GMIME_RESOLVE)
#undef POSTERAK_GMIME_RESOLVE

    // 8-bit text that is not UTF-8 is most likely Czech mail from Windows, then from older Unix systems.
    gmime.g_mime_init();
    GMimeParserOptions* options = gmime.g_mime_parser_options_new();
    const char* fallback[] = {"UTF-8", "windows-1250", "iso-8859-2", nullptr};
    gmime.g_mime_parser_options_set_fallback_charsets(options, fallback);
    gmime.g_mime_parser_options_set_rfc2047_compliance_mode(options, GMIME_RFC_COMPLIANCE_LOOSE);
    gmime.g_mime_parser_options_set_address_compliance_mode(options, GMIME_RFC_COMPLIANCE_LOOSE);
    gmime.options = options;
    return gmime;
}

// Opened once for the whole process (C++ guarantees a thread-safe first call) and never changed afterwards, so
// every thread may share it.
const GMime& gmime()
{
    static const GMime opened = openGMime();
    return opened;
}

struct GFreeDeleter
{
    void operator()(char* text) const { gmime().g_free(text); }
};
using GCharPtr = std::unique_ptr<char, GFreeDeleter>;

struct GObjectDeleter
{
    void operator()(gpointer object) const { gmime().g_object_unref(object); }
};
using AddressList = std::unique_ptr<InternetAddressList, GObjectDeleter>;

QString fromGMime(const GCharPtr& text)
{
    return text ? QString::fromUtf8(text.get()) : QString();
}

// One field of the header as the server sent it: its name (empty for a line that is not a
// field) and its raw lines without their line ends, folded continuation lines included. Views
// into the header block, which outlives them.
struct RawField
{
    QByteArrayView name;
    QVarLengthArray<QByteArrayView, 4> lines;

    QByteArray joined() const
    {
        qsizetype size = 0;
        for (const QByteArrayView line : lines) {
            size += line.size();
        }
        QByteArray value;
        value.reserve(size);
        for (const QByteArrayView line : lines) {
            value.append(line);
        }
        return value;
    }

    // RFC 5322 §2.2.3: unfolding removes the line breaks, the whitespace after them stays.
    QByteArray unfoldedValue() const
    {
        QByteArray value = joined();
        if (!name.isEmpty()) {
            value.remove(0, value.indexOf(':') + 1);
        }
        return std::move(value).trimmed();
    }
};

bool isFieldNameChar(char c)
{
    return c >= 33 && c <= 126 && c != ':';
}

// RFC 5322 §3.6.8 field name, allowing the obsolete whitespace before the colon.
QByteArrayView fieldName(QByteArrayView line)
{
    const qsizetype colon = line.indexOf(':');
    if (colon <= 0) {
        return {};
    }
    const QByteArrayView name = line.first(colon).trimmed();
    if (name.isEmpty() || !std::all_of(name.cbegin(), name.cend(), isFieldNameChar)) {
        return {};
    }
    return name;
}

// Calls visit(field) for each field of the header block up to the empty line that ends it, and
// stops early when visit returns false. Splits the block here rather than with GMime's parser,
// which gives up on the whole block when its first line is not a field and drops malformed
// lines the header box should show.
template <typename Visit> void forEachField(QByteArrayView block, Visit visit)
{
    RawField field;
    qsizetype from = 0;
    while (from < block.size()) {
        qsizetype end = block.indexOf('\n', from);
        if (end < 0) {
            end = block.size();
        }
        QByteArrayView line = block.sliced(from, end - from);
        from = end + 1;
        if (line.endsWith('\r')) {
            line.chop(1);
        }
        if (line.isEmpty()) {
            break; // the empty line that ends the header
        }
        const bool continuation = line.front() == ' ' || line.front() == '\t';
        if (continuation && !field.lines.isEmpty()) {
            field.lines.append(line);
            continue;
        }
        if (!field.lines.isEmpty() && !visit(std::as_const(field))) {
            return;
        }
        field.name = continuation ? QByteArrayView() : fieldName(line);
        field.lines.clear();
        field.lines.append(line);
    }
    if (!field.lines.isEmpty()) {
        visit(std::as_const(field));
    }
}

// GMime 3.2 joins the text of adjacent encoded words of one charset and encoding before decoding
// it, so a padded base64 word ends the decoding and the words after it vanish
// ("=?UTF-8?B?YQ==?= =?UTF-8?B?Yg==?=" gives "a"). Joined Q words decode correctly, also where a
// letter is split between two words, so every base64 word is handed over as the same bytes in Q form.
QByteArray base64WordsAsQ(const QByteArray& value)
{
    if (!value.contains("?B?") && !value.contains("?b?")) {
        return value; // no base64 word: spares the scan, the bulk of a long listing's decoding
    }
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
    const GMime& api = gmime();
    if (api.options == nullptr) {
        return value;
    }
    const QByteArray prepared = base64WordsAsQ(value);
    const GCharPtr decoded(api.g_mime_utils_header_decode_text(api.options, prepared.constData()));
    return decoded ? QByteArray(decoded.get()) : QByteArray();
}

// Addresses in the form a person reads; a From that holds no address is shown as plain text.
QString decodeAddresses(const QByteArray& value)
{
    const GMime& api = gmime();
    if (api.options == nullptr) {
        return QString::fromUtf8(value);
    }
    const QByteArray prepared = base64WordsAsQ(value);
    const AddressList list(api.internet_address_list_parse(api.options, prepared.constData()));
    if (list && api.internet_address_list_length(list.get()) > 0) {
        const GCharPtr text(api.internet_address_list_to_string(list.get(), nullptr, FALSE));
        return fromGMime(text);
    }
    return QString::fromUtf8(decodeText(value));
}

// A field shows as sent, folding kept, when there was nothing to decode; otherwise as one line
// with its decoded value.
void appendHeaderLines(const RawField& field, const QByteArray& unfolded, const QByteArray& decoded, QStringList& lines)
{
    if (field.name.isEmpty()) {
        lines.append(displaytext::cleanLine(QString::fromUtf8(decodeText(field.joined()))));
        return;
    }
    if (decoded == unfolded) {
        for (const QByteArrayView line : field.lines) {
            lines.append(displaytext::cleanLine(QString::fromUtf8(line)));
        }
        return;
    }
    lines.append(displaytext::cleanLine(QString::fromUtf8(field.name.toByteArray() + ": " + decoded)));
}

bool hasName(const RawField& field, QByteArrayView name)
{
    return field.name.compare(name, Qt::CaseInsensitive) == 0;
}

// A NUL would end the text early in every C-string call of GMime.
QByteArray withoutNul(const QByteArray& raw)
{
    QByteArray block = raw;
    block.replace('\0', ' ');
    return block;
}

// The first From, Subject and Date of a header, as a list row shows them.
class SummaryFields
{
public:
    enum class Slot {
        None,
        From,
        Subject,
        Date,
    };

    explicit SummaryFields(DecodedHeader& header) : m_header(header) {}

    // The value this field gives, or None when it gives none or an earlier field of its name did.
    Slot slotFor(const RawField& field) const
    {
        if (!m_haveFrom && hasName(field, "From")) {
            return Slot::From;
        }
        if (!m_haveSubject && hasName(field, "Subject")) {
            return Slot::Subject;
        }
        if (!m_haveDate && hasName(field, "Date")) {
            return Slot::Date;
        }
        return Slot::None;
    }

    bool complete() const { return m_haveFrom && m_haveSubject && m_haveDate; }

    // decoded: the value through decodeText(); From does not need it, its addresses are parsed as such.
    void take(Slot slot, const QByteArray& unfolded, const QByteArray& decoded)
    {
        switch (slot) {
        case Slot::From:
            m_header.from = displaytext::cutForReading(
                displaytext::cleanDisplayText(decodeAddresses(unfolded), MAX_FIELD_LENGTH + 1), MAX_FIELD_LENGTH);
            m_haveFrom = true;
            break;
        case Slot::Subject:
            m_header.subject = displaytext::cutForReading(
                displaytext::cleanDisplayText(QString::fromUtf8(decoded), MAX_FIELD_LENGTH + 1), MAX_FIELD_LENGTH);
            m_haveSubject = true;
            break;
        case Slot::Date:
            m_header.date = displaytext::cleanDisplayText(QString::fromUtf8(decoded));
            m_haveDate = true;
            break;
        case Slot::None:
            break;
        }
    }

private:
    DecodedHeader& m_header;
    bool m_haveFrom = false;
    bool m_haveSubject = false;
    bool m_haveDate = false;
};

} // namespace

DecodedHeader decodeHeader(const QByteArray& raw)
{
    const QByteArray block = withoutNul(raw);
    DecodedHeader header;
    SummaryFields summary(header);
    QStringList lines;
    forEachField(block, [&](const RawField& field) {
        const QByteArray unfolded = field.unfoldedValue();
        const QByteArray decoded = field.name.isEmpty() ? QByteArray() : decodeText(unfolded);
        appendHeaderLines(field, unfolded, decoded, lines);
        summary.take(summary.slotFor(field), unfolded, decoded);
        return true;
    });
    header.text = lines.join(u"\r\n"_s);
    return header;
}

DecodedHeader decodeSummary(const QByteArray& raw)
{
    const QByteArray block = withoutNul(raw);
    DecodedHeader header;
    SummaryFields summary(header);
    forEachField(block, [&](const RawField& field) {
        const SummaryFields::Slot slot = summary.slotFor(field);
        if (slot != SummaryFields::Slot::None) {
            const QByteArray unfolded = field.unfoldedValue();
            summary.take(slot, unfolded, slot == SummaryFields::Slot::From ? QByteArray() : decodeText(unfolded));
        }
        return !summary.complete();
    });
    return header;
}

QByteArray headerBlock(const QList<QByteArray>& lines)
{
    const auto end = std::find_if(lines.begin(), lines.end(), [](const QByteArray& line) { return line.isEmpty(); });
    qsizetype size = 0;
    for (auto line = lines.begin(); line != end; ++line) {
        size += line->size() + 2;
    }
    QByteArray block;
    block.reserve(size);
    for (auto line = lines.begin(); line != end; ++line) {
        block.append(*line).append("\r\n");
    }
    return block;
}

} // namespace posterak::pop3
