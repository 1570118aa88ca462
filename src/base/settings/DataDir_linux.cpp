#include "base/settings/DataDir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace posterak {

// A portable copy keeps its files beside the executable. A folder others may write to does not count: they could
// put their own ucty.dat there, or read the accounts through files they made first. An installed program (bin/
// beside share/posterak/) is shared by every user of the machine, and its folder is writable to root alone: its
// files belong in the user's configuration folder, never among the system's programs.
bool DataDir::isPortableCopy(const QString& executableFolder)
{
    const QFileInfo info(executableFolder);
    return info.isDir() && info.isWritable() && check(executableFolder).ok() &&
           !QFileInfo(executableFolder + u"/../share/posterak"_s).isDir();
}

QString DataDir::userFolder()
{
    // Honours $XDG_CONFIG_HOME and falls back to ~/.config.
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
    return Result<void>::success();
}

} // namespace posterak
