#include "gui/main/SingleInstance.h"

#include <QDir>
#include <QStandardPaths>

namespace posterak {

using namespace Qt::StringLiterals;

SingleInstance::SingleInstance(const QString& lockPath) : m_lock(lockPath)
{
    // A lock is stale only when its holder is gone, never because the program has run for a long time.
    m_lock.setStaleLockTime(0);
}

bool SingleInstance::tryLock()
{
    return m_lock.tryLock(0);
}

QString SingleInstance::defaultLockPath()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty()) {
        folder = QDir::homePath();
    }
    return QDir(folder).filePath(u"posterak.lock"_s);
}

} // namespace posterak
