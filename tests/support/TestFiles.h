#pragma once

#include <QByteArray>
#include <QString>

namespace posterak::testing {

// Writes the bytes as the whole file at path, making its folder first. Whether all of them were written.
[[nodiscard]] bool writeFile(const QString& path, const QByteArray& bytes);

// The whole file at path; empty when it cannot be read.
QByteArray readFile(const QString& path);

} // namespace posterak::testing
