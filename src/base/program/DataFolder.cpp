/*
 * Resolves the program's data files against one folder.
 */
#include "base/program/DataFolder.h"

#include "base/settings/DataDir.h"

#include <QDir>

namespace posterak {

using namespace Qt::StringLiterals;

DataFolder DataFolder::ofProcess()
{
    // chosen is true only when POSTERAK_DATA_DIR is set and non-empty.
    return DataFolder{DataDir::path(), !qEnvironmentVariableIsEmpty("POSTERAK_DATA_DIR")};
}

QString DataFolder::filePath(const QString& fileName) const
{
    return QDir(path).filePath(fileName);
}

QString DataFolder::accountFile() const
{
    return filePath(u"ucty.dat"_s);
}

QString DataFolder::configFile() const
{
    return filePath(u"config.cfg"_s);
}

} // namespace posterak
