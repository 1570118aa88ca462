#include "gui/main/IconLoader.h"

#include "Resources.h"
#include "base/settings/DataDir.h"

#include <QImageReader>

namespace posterak {

using namespace Qt::StringLiterals;

namespace {

// A file that is missing or no picture (a damaged copy in the data folder) falls through to the next place.
QIcon iconFromFile(const QString& path)
{
    QImageReader reader(path);
    if (!reader.canRead()) {
        return {};
    }
    return QIcon(path);
}

QIcon iconFromFiles(const QString& fileName, const QString& builtinName)
{
    for (const QString& path : {DataDir::filePath(fileName), installedDataPath(fileName)}) {
        QIcon icon = iconFromFile(path);
        if (!icon.isNull()) {
            return icon;
        }
    }
    return builtinIcon(builtinName);
}

} // namespace

QIcon IconLoader::icon(TrayIcon which)
{
    switch (which) {
    case TrayIcon::Program:
        return builtinIcon(u"program"_s);
    case TrayIcon::NewMail:
        return builtinIcon(u"newmail"_s);
    case TrayIcon::Check:
        return iconFromFiles(u"check.ico"_s, u"check"_s);
    case TrayIcon::Error:
        return iconFromFiles(u"error.ico"_s, u"error"_s);
    case TrayIcon::Download:
        return iconFromFiles(u"download.ico"_s, u"download"_s);
    }
    return {};
}

} // namespace posterak
