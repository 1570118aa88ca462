#pragma once

#include <QString>
#include <QTemporaryDir>

namespace posterak {

// A temporary folder made immutable with `chattr +i`, so that creating, renaming or replacing a file in it
// fails even for root, which the tests run as and which ignores permission bits. Not every filesystem
// supports the flag: tests skip when isImmutable() is false.
class ImmutableFolder
{
public:
    ImmutableFolder();
    ~ImmutableFolder();
    ImmutableFolder(const ImmutableFolder&) = delete;
    ImmutableFolder& operator=(const ImmutableFolder&) = delete;

    QString path() const { return m_dir.path(); }
    QString filePath(const QString& name) const { return m_dir.filePath(name); }

    // Locks the folder with what it holds now; false when chattr is missing or unsupported here.
    bool lock();
    bool isImmutable() const { return m_locked; }

private:
    static bool chattr(const QString& flag, const QString& path);

    QTemporaryDir m_dir;
    bool m_locked = false;
};

} // namespace posterak
