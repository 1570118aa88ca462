#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QtGlobal>

namespace posterak::testing {

// Points the XDG base folders at folders under root and hides the running desktop session, so that
// xdg-mime and desktop-entry lookups see only what a test writes there: config/ and data/ for the user,
// nothing system-wide.
inline void usePrivateDesktop(const QString& root)
{
    const QDir dir(root);
    qputenv("HOME", QFile::encodeName(root));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath(QStringLiteral("config"))));
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir.filePath(QStringLiteral("data"))));
    qputenv("XDG_CONFIG_DIRS", QFile::encodeName(dir.filePath(QStringLiteral("no-config"))));
    qputenv("XDG_DATA_DIRS", QFile::encodeName(dir.filePath(QStringLiteral("no-data"))));
    // The desktop's own tools would answer for their session instead of the files above.
    for (const char* name :
         {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID"}) {
        qunsetenv(name);
    }
}

} // namespace posterak::testing
