/*
 * Picks the data folder: the environment variable first, then a portable executable folder, then
 * the user's own folder.
 */
#include "base/settings/DataDir.h"

#include <QCoreApplication>
#include <QDir>

namespace posterak {

QString DataDir::path()
{
    const QString fromEnvironment = qEnvironmentVariable("POSTERAK_DATA_DIR");
    if (!fromEnvironment.isEmpty()) {
        return QDir(fromEnvironment).absolutePath();
    }
    // Without an application object there is no executable folder to ask, so the portable check is
    // skipped.
    if (QCoreApplication::instance() != nullptr) {
        const QString executableFolder = QCoreApplication::applicationDirPath();
        if (!executableFolder.isEmpty() && isPortableCopy(executableFolder)) {
            return executableFolder;
        }
    }
    return userFolder();
}

QString DataDir::filePath(const QString& fileName)
{
    return QDir(path()).filePath(fileName);
}

} // namespace posterak
