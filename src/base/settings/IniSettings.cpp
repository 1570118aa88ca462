#include "base/settings/IniSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

using namespace Qt::StringLiterals;

namespace posterak {

IniSettings::IniSettings(const QString& dataDir)
    : m_path(QDir(dataDir).filePath(QString::fromLatin1(FILE_NAME))), m_settings(m_path, QSettings::IniFormat)
{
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
    if (!QFile::exists(m_path)) {
        QFile file(m_path);
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
            file.close();
        }
    }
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
