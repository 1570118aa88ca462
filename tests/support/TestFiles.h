#pragma once

#include <QFile>

// A file's mode as the program set it (the user's bits, QFileDevice::ReadUser and WriteUser). Windows has no modes:
// who may read a file is its ACL, inherited from the user's folder; there the check is left out.
#if defined(Q_OS_UNIX)
#define QCOMPARE_USER_MODE(path, expected) QCOMPARE(QFile::permissions(path) & 0x0777, expected)
#else
#define QCOMPARE_USER_MODE(path, expected) static_cast<void>(expected)
#endif

#include <QByteArray>
#include <QString>

namespace posterak::testing {

// Writes the bytes as the whole file at path, making its folder first. Whether all of them were written.
[[nodiscard]] bool writeFile(const QString& path, const QByteArray& bytes);

// The whole file at path; empty when it cannot be read.
QByteArray readFile(const QString& path);

} // namespace posterak::testing
