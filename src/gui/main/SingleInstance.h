#pragma once

#include <QLockFile>
#include <QString>

namespace posterak {

// One running copy of the program per user: a lock file in the user's runtime folder. The lock names its
// holder's process, so a copy that crashed leaves no lock behind that refuses the next start.
class SingleInstance
{
public:
    explicit SingleInstance(const QString& lockPath = defaultLockPath());

    // True when this copy now holds the lock (until the object goes); false when another copy holds it.
    bool tryLock();

    static QString defaultLockPath();

private:
    QLockFile m_lock;
};

} // namespace posterak
