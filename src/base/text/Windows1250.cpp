#include "base/text/Windows1250.h"

#include <algorithm>
#include <array>
#include <glib.h>
#include <memory>

namespace posterak {

namespace {

constexpr const char* CHARSET = "WINDOWS-1250";

bool isAscii(const char* data, qsizetype size)
{
    return std::all_of(data, data + size, [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The five bytes Windows-1250 leaves undefined. GNU iconv refuses them; the conversions of Windows (which GLib's
// iconv uses there) pass them through as the C1 controls of the same numbers. Refused here on every platform, so
// that a file reads the same everywhere.
constexpr std::array<unsigned char, 5> UNDEFINED{0x81, 0x83, 0x88, 0x90, 0x98};

bool holdsUndefinedByte(const QByteArray& bytes)
{
    return std::any_of(bytes.cbegin(), bytes.cend(), [](char c) {
        return std::find(UNDEFINED.cbegin(), UNDEFINED.cend(), static_cast<unsigned char>(c)) != UNDEFINED.cend();
    });
}

bool holdsUndefinedCharacter(const QString& text)
{
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) {
        return std::find(UNDEFINED.cbegin(), UNDEFINED.cend(), c.unicode()) != UNDEFINED.cend();
    });
}

// The whole input converted, or nothing: g_convert stops at the first byte it cannot map.
std::optional<QByteArray> convert(const QByteArray& input, const char* to, const char* from)
{
    gsize written = 0;
    GError* error = nullptr;
    const std::unique_ptr<gchar, decltype(&g_free)> output(
        g_convert(input.constData(), input.size(), to, from, nullptr, &written, &error), &g_free);
    if (error != nullptr) {
        g_error_free(error);
        return std::nullopt;
    }
    if (output == nullptr) {
        return std::nullopt;
    }
    return QByteArray(output.get(), static_cast<qsizetype>(written));
}

} // namespace

std::optional<QByteArray> Windows1250::fromUnicode(const QString& text)
{
    // toUtf8 would turn a lone surrogate into a replacement character that then converts happily.
    if (std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.isSurrogate(); }) ||
        holdsUndefinedCharacter(text)) {
        return std::nullopt;
    }
    const QByteArray utf8 = text.toUtf8();
    if (isAscii(utf8.constData(), utf8.size())) {
        return utf8;
    }
    return convert(utf8, CHARSET, "UTF-8");
}

std::optional<QString> Windows1250::toUnicode(const QByteArray& bytes)
{
    if (isAscii(bytes.constData(), bytes.size())) {
        return QString::fromLatin1(bytes);
    }
    if (holdsUndefinedByte(bytes)) {
        return std::nullopt;
    }
    const std::optional<QByteArray> utf8 = convert(bytes, "UTF-8", CHARSET);
    if (!utf8) {
        return std::nullopt;
    }
    return QString::fromUtf8(*utf8);
}

} // namespace posterak
