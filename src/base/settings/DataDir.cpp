#include "base/settings/DataDir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace posterak {

namespace {

// A portable copy keeps its files beside the executable. A folder anyone may write to does not count: others
// could put their own ucty.dat there, or read the accounts through files they made first.
bool isPrivateAndWritable(const QString& folder)
{
    const QFileInfo info(folder);
    if (!info.isDir() || !info.isWritable()) {
        return false;
    }
#if defined(Q_OS_UNIX)
    // Windows reports no such bit without an ACL lookup; there the user's own folders are the norm.
    return !info.permissions().testFlag(QFileDevice::WriteOther);
#else
    return true;
#endif
}

// An installed program (bin/ beside share/posterak/) is shared by every user of the machine, and its folder is
// writable to root alone: its files belong in the user's configuration folder, never among the system's programs.
bool isInstalledCopy(const QString& folder)
{
    return QFileInfo(folder + u"/../share/posterak"_s).isDir();
}

} // namespace

QString DataDir::path()
{
    const QString fromEnvironment = qEnvironmentVariable("POSTERAK_DATA_DIR");
    if (!fromEnvironment.isEmpty()) {
        return QDir(fromEnvironment).absolutePath();
    }
    if (QCoreApplication::instance() != nullptr) {
        const QString executableFolder = QCoreApplication::applicationDirPath();
        if (!executableFolder.isEmpty() && isPrivateAndWritable(executableFolder) &&
            !isInstalledCopy(executableFolder)) {
            return executableFolder;
        }
    }
    // Honours $XDG_CONFIG_HOME and falls back to ~/.config on Linux.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + u"/posterak"_s;
    if (!QFileInfo::exists(folder)) {
        QDir().mkpath(QFileInfo(folder).path());
        QDir().mkdir(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    return folder;
}

QString DataDir::filePath(const QString& fileName)
{
    return QDir(path()).filePath(fileName);
}

} // namespace posterak
