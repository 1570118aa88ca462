#pragma once

#include "base/tray/TrayRecord.h"

#include <QByteArray>
#include <QHash>
#include <QIcon>
#include <QString>

namespace posterak {

// The pictures of the program's states. check.ico, error.ico and download.ico are read anew at every call,
// from the data folder first (a user may replace them there), then from the installed share folder, then
// from the copies built into the program; the program icon and the new-mail envelope are always built in.
//
// A file read again with the same contents gives the same QIcon as before, and each built-in picture is made
// once: a new QIcon at every change of state would leave new pixmaps, keyed by pictures never seen again, in
// Qt's pixmap cache at every check, and the window and the tray draw the same picture again and again.
class IconLoader
{
public:
    // dataDir: the data folder, where a user's own check.ico, error.ico and download.ico come first.
    explicit IconLoader(const QString& dataDir);

    QIcon icon(TrayIcon which);

private:
    struct FileIcon
    {
        QByteArray digest; // of the file's contents
        QIcon icon;
    };

    QIcon fromFiles(const QString& fileName, const QString& builtinName);
    QIcon builtin(const QString& name);

    QString m_dataDir;
    QHash<QString, FileIcon> m_files; // by path: only the picture each file held when last read
    QHash<QString, QIcon> m_builtin;  // by name
};

} // namespace posterak
