#include "base/settings/IniSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

using namespace Qt::StringLiterals;

namespace posterak {

namespace {

// QSettings writes beside and renames into place, keeping the mode of the file it replaces; a file it creates
// gets the umask's mode (0644), readable by all, and this one may hold an OAuth client secret. QSettings also
// writes on its own (from the event loop, when destroyed), so the file exists, private, before anything is set.
void createPrivate(const QString& path)
{
    if (!QFile::exists(path)) {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
            file.close();
        }
    }
}

} // namespace

IniSettings::IniSettings(const QString& dataDir)
    : m_path(QDir(dataDir).filePath(QString::fromLatin1(FILE_NAME))), m_settings(m_path, QSettings::IniFormat)
{
    createPrivate(m_path);
}

QSettings& IniSettings::settings()
{
    return m_settings;
}

QString IniSettings::filePath() const
{
    return m_path;
}

Result<void> IniSettings::sync()
{
    createPrivate(m_path);
    m_settings.sync();
    switch (m_settings.status()) {
    case QSettings::NoError:
        break;
    case QSettings::AccessError:
        return Error{ErrorCode::FileNotWritten, QCoreApplication::translate("IniSettings", "Soubor %1 nelze zapsat.")
                                                    .arg(QDir::toNativeSeparators(m_path))};
    case QSettings::FormatError:
        return Error{ErrorCode::FileDamaged, QCoreApplication::translate("IniSettings", "Soubor %1 je poškozený.")
                                                 .arg(QDir::toNativeSeparators(m_path))};
    }
    return Result<void>::success();
}

} // namespace posterak
