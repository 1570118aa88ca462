#include "base/desktop/SessionStart.h"
#include "base/desktop/WriteRunValue.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace posterak {

namespace {

constexpr auto VALUE_NAME = "POP3 Posterak";

} // namespace

QString SessionStart::caption()
{
    return QCoreApplication::translate("AddStartup", "&Spouštět po startu Windows");
}

QString SessionStart::confirmation()
{
    return QCoreApplication::translate("AddStartup",
                                       "Od této chvíle se bude POP3 Posterak spouštět při každém startu Windows.");
}

bool SessionStart::canUnregister()
{
    return false;
}

// The folder, a backslash, the name without ".exe", then " noshow". Quoted, so that a folder with blanks
// (C:\Program Files\...) cannot be read as another program. The Run value has no environment of its own: the
// started copy finds its data folder as a copy started by hand does.
Result<void> SessionStart::registerProgram(const QString& programPath, const QString&)
{
    const QFileInfo program(programPath);
    const QString command = u"\"%1\" noshow"_s.arg(
        QDir::toNativeSeparators(QDir(program.absolutePath()).filePath(program.completeBaseName())));
    const Result<WriteRunValue::Root> written = WriteRunValue::write(QLatin1StringView(VALUE_NAME), command);
    if (!written.ok()) {
        return written.error();
    }
    return Result<void>::success();
}

Result<void> SessionStart::unregister()
{
    return Error{ErrorCode::InvalidInput,
                 QCoreApplication::translate("AddStartup", "Spouštění po startu Windows se v programu neruší.")};
}

bool SessionStart::isRegistered()
{
    return !WriteRunValue::read(QLatin1StringView(VALUE_NAME)).isEmpty();
}

} // namespace posterak
