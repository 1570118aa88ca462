#include "base/settings/DataDir.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace posterak {

// A portable copy keeps its files beside the executable. A folder anyone may write to does not count: others could
// put their own ucty.dat there, or read the accounts through files they made first. An installed program (bin/
// beside share/posterak/) is shared by every user of the machine, and its folder is writable to root alone: its
// files belong in the user's configuration folder, never among the system's programs.
bool DataDir::isPortableCopy(const QString& executableFolder)
{
    const QFileInfo info(executableFolder);
    return info.isDir() && info.isWritable() && !info.permissions().testFlag(QFileDevice::WriteOther) &&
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

} // namespace posterak
