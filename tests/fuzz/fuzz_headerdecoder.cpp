// Untrusted header bytes from any server: the decoder must not crash, hang or leak, and what it
// gives the list cells, notifications and the header box must hold nothing that breaks a line,
// hides text or reorders it.
#include "base/pop3/HeaderDecoder.h"
#include "base/text/DisplayText.h"

#include <QStringList>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace Qt::StringLiterals;
using posterak::displaytext::cleanDisplayText;
using posterak::pop3::decodeHeader;
using posterak::pop3::decodeSummary;

namespace {

constexpr int DISPLAY_LENGTH = 500;
// Sender and subject are kept whole up to this, then cut with a mark.
constexpr int FIELD_LENGTH = posterak::pop3::MAX_FIELD_LENGTH + 1;

void require(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "broken rule: %s\n", what);
        std::abort();
    }
}

bool isForbidden(char16_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x061C || c == 0x200E || c == 0x200F || c == 0x2028 ||
           c == 0x2029 || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

bool hasForbidden(const QString& text)
{
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return isForbidden(c.unicode()); });
}

// wellFormed: the text it came from held no lone surrogate, so none may end it.
void checkDisplayLine(const QString& line, int maxLength, bool wellFormed = true)
{
    require(line.size() <= maxLength, "display text longer than its limit");
    require(!hasForbidden(line), "display text holds a control, bidi or line-break character");
    require(line == line.trimmed(), "display text not trimmed");
    require(!line.contains(u"  "_s), "display text holds a run of spaces");
    require(!wellFormed || line.isEmpty() || !line.back().isHighSurrogate(),
            "display text ends inside a surrogate pair");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray raw(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

    const auto header = decodeHeader(raw);
    checkDisplayLine(header.from, FIELD_LENGTH);
    checkDisplayLine(header.subject, FIELD_LENGTH);
    checkDisplayLine(posterak::displaytext::cutForReading(header.subject), DISPLAY_LENGTH + 1);
    checkDisplayLine(header.date, DISPLAY_LENGTH);
    for (const QString& line : header.text.split(u"\r\n"_s)) {
        require(!hasForbidden(line), "header box line holds a control, bidi or line-break character");
    }
    // The list shows what the properties window shows of the same message.
    const auto summary = decodeSummary(raw);
    require(summary.from == header.from && summary.subject == header.subject && summary.date == header.date,
            "listing and header decode the same fields differently");

    // The same bytes as text of any kind, cut at a length taken from the input.
    const int maxLength = size > 0 ? data[0] % 64 : 0;
    checkDisplayLine(cleanDisplayText(QString::fromUtf8(raw), maxLength), maxLength);
    std::u16string units(size / 2, u'\0');
    std::memcpy(units.data(), data, units.size() * sizeof(char16_t));
    const QString utf16 = QString::fromUtf16(units.data(), static_cast<qsizetype>(units.size()));
    checkDisplayLine(cleanDisplayText(utf16, maxLength), maxLength, false);
    return 0;
}
