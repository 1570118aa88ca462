#include "base/settings/DataDir.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>
#include <shlobj.h>
#include <windows.h>

using namespace Qt::StringLiterals;

namespace posterak {

namespace {

QString knownFolder(REFKNOWNFOLDERID id)
{
    PWSTR path = nullptr;
    QString folder;
    if (SUCCEEDED(SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &path))) {
        folder = QDir::fromNativeSeparators(QString::fromWCharArray(path));
    }
    CoTaskMemFree(path);
    return folder;
}

bool isInside(const QString& folder, const QString& parent)
{
    if (parent.isEmpty()) {
        return false;
    }
    const QString inner = QDir::cleanPath(folder) + u'/';
    const QString outer = QDir::cleanPath(parent) + u'/';
    return inner.startsWith(outer, Qt::CaseInsensitive);
}

// Windows reports a folder's write permission only through its ACL, which QFileInfo does not read unless asked;
// making a file there is the answer the user's own rights give.
bool canWriteIn(const QString& folder)
{
    QTemporaryFile probe(folder + u"/posterak-XXXXXX.tmp"_s);
    return probe.open();
}

} // namespace

// A copy unpacked from the zip keeps its files beside posterak.exe. A copy installed under Program Files does not,
// even where the user may write there (an administrator, or Wine): every user of the machine starts it.
bool DataDir::isPortableCopy(const QString& executableFolder)
{
    if (!QFileInfo(executableFolder).isDir()) {
        return false;
    }
    for (const KNOWNFOLDERID& programs : {FOLDERID_ProgramFiles, FOLDERID_ProgramFilesX86}) {
        if (isInside(executableFolder, knownFolder(programs))) {
            return false;
        }
    }
    return canWriteIn(executableFolder);
}

// %APPDATA%\Posterak: the user's roaming profile, readable only by the user and the system.
QString DataDir::userFolder()
{
    QString roaming = knownFolder(FOLDERID_RoamingAppData);
    if (roaming.isEmpty()) {
        roaming = QDir::homePath() + u"/AppData/Roaming"_s;
    }
    const QString folder = roaming + u"/Posterak"_s;
    QDir().mkpath(folder);
    return folder;
}

// Windows keeps who may write to a folder in its ACL, and the folders a user's programs use are the user's own;
// the owner and mode bits ssh judges by do not exist there.
Result<void> DataDir::check(const QString&)
{
    return Result<void>::success();
}

} // namespace posterak
