#include "base/settings/DataDir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#if defined(Q_OS_UNIX)
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;

namespace posterak {

namespace {

// A portable copy keeps its files beside the executable. A folder others may write to does not count: they
// could put their own ucty.dat there, or read the accounts through files they made first.
bool isPrivateAndWritable(const QString& folder)
{
    const QFileInfo info(folder);
    return info.isDir() && info.isWritable() && DataDir::check(folder).ok();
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

Result<void> DataDir::check(const QString& folder)
{
    const QFileInfo info(folder);
    if (!info.exists()) {
        return Result<void>::success();
    }
    const QString shown = QDir::toNativeSeparators(info.absoluteFilePath());
#if defined(Q_OS_UNIX)
    // Windows reports neither without an ACL lookup; there the user's own folders are the norm.
    if (info.ownerId() != ::geteuid() && info.ownerId() != 0) {
        return Error{ErrorCode::InvalidInput,
                     QCoreApplication::translate("DataDir", "Složka s daty %1 patří jinému uživateli (%2); Posterak "
                                                            "do ní svá hesla neuloží. Použijte vlastní složku.")
                         .arg(shown, info.owner().isEmpty() ? QString::number(info.ownerId()) : info.owner())};
    }
    if (info.permissions() & (QFileDevice::WriteGroup | QFileDevice::WriteOther)) {
        return Error{ErrorCode::InvalidInput,
                     QCoreApplication::translate("DataDir", "Do složky s daty %1 smějí zapisovat i jiní uživatelé; "
                                                            "Posterak do ní svá hesla neuloží. Odeberte jim právo "
                                                            "zápisu (chmod go-w).")
                         .arg(shown)};
    }
#endif
    return Result<void>::success();
}

QString DataDir::filePath(const QString& fileName)
{
    return QDir(path()).filePath(fileName);
}

} // namespace posterak
