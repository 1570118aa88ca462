/*
 * Sets and clears the immutable flag on a QTemporaryDir by running chattr; the destructor clears
 * the flag before the member directory is destroyed and removed.
 */
#include "ImmutableFolder.h"

#include <QProcess>

using namespace Qt::StringLiterals;

namespace posterak {

ImmutableFolder::ImmutableFolder() = default;

ImmutableFolder::~ImmutableFolder()
{
    if (m_locked) {
        chattr(u"-i"_s, m_dir.path());
    }
}

bool ImmutableFolder::lock()
{
    m_locked = m_dir.isValid() && chattr(u"+i"_s, m_dir.path());
    return m_locked;
}

bool ImmutableFolder::chattr(const QString& flag, const QString& path)
{
    QProcess process;
    process.start(u"chattr"_s, {flag, path});
    // Succeeds only on a normal exit with code 0 within 10 s; if chattr cannot start,
    // waitForFinished returns false.
    return process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

} // namespace posterak
