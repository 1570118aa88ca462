#include "base/desktop/SessionStart.h"
#include "base/desktop/AutostartEntry.h"
#include "base/settings/DataDir.h"

#include <QCoreApplication>

namespace posterak {

QString SessionStart::caption()
{
    return QCoreApplication::translate("AddStartup", "&Spouštět po přihlášení");
}

QString SessionStart::confirmation()
{
    return QCoreApplication::translate("AddStartup",
                                       "Od této chvíle se bude POP3 Posterak spouštět při každém přihlášení.");
}

bool SessionStart::canUnregister()
{
    return true;
}

Result<void> SessionStart::registerProgram(const QString& programPath)
{
    // The same folder the running program uses, when the user chose it: the started copy must not open another.
    const QString chosen = qEnvironmentVariable("POSTERAK_DATA_DIR");
    return AutostartEntry::write(AutostartEntry::filePath(), programPath,
                                 chosen.isEmpty() ? QString() : DataDir::path());
}

Result<void> SessionStart::unregister()
{
    return AutostartEntry::remove(AutostartEntry::filePath());
}

bool SessionStart::isRegistered()
{
    return AutostartEntry::isRegistered(AutostartEntry::filePath());
}

} // namespace posterak
