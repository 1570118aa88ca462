#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace posterak {

// Text of the program's files (ucty.dat, config.cfg) is Windows-1250 on every platform, so a file written on
// one system reads the same on another. GLib's converter does the work (iconv underneath on glibc).
class Windows1250
{
public:
    // Empty when the text holds a character Windows-1250 has no byte for.
    static std::optional<QByteArray> fromUnicode(const QString& text);
    // Empty when the bytes hold one of the few values Windows-1250 leaves undefined.
    static std::optional<QString> toUnicode(const QByteArray& bytes);
};

} // namespace posterak
