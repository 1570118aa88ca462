#include "base/desktop/AutostartEntry.h"
#include "base/desktop/SessionStart.h"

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

Result<void> SessionStart::registerProgram(const QString& programPath, const QString& chosenDataDir)
{
    // The started copy must not open another folder than the one the user chose for the running program.
    return AutostartEntry::write(AutostartEntry::filePath(), programPath, chosenDataDir);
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
