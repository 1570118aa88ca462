#include "gui/settings/AddStartup.h"

#include "base/common/ErrorText.h"
#include "gui/common/MessageBox.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#if defined(Q_OS_WIN)
#include "gui/settings/WriteRunValue.h"
#else
#include "base/desktop/AutostartEntry.h"
#endif

using namespace Qt::StringLiterals;

namespace posterak {

namespace {

// Functions, not constants: the texts are looked up in the language chosen at start.
QString title()
{
    return QCoreApplication::translate("AddStartup", "Spuštění při startu");
}

#if defined(Q_OS_WIN)
QString confirmation()
{
    return QCoreApplication::translate("AddStartup",
                                       "Od této chvíle se bude POP3 Posterak spouštět při každém startu Windows.");
}
#else
QString confirmation()
{
    return QCoreApplication::translate("AddStartup",
                                       "Od této chvíle se bude POP3 Posterak spouštět při každém přihlášení.");
}
#endif

} // namespace

QString AddStartup::caption()
{
#if defined(Q_OS_WIN)
    return QCoreApplication::translate("AddStartup", "&Spouštět po startu Windows");
#else
    return QCoreApplication::translate("AddStartup", "&Spouštět po přihlášení");
#endif
}

bool AddStartup::run(QWidget* parent, const QString& chosenDataDir)
{
    const Result<void> registered = registerProgram(QCoreApplication::applicationFilePath(), chosenDataDir);
    if (!registered.ok()) {
        MessageBox::show(parent, QMessageBox::Warning, title(),
                         QCoreApplication::translate(
                             "AddStartup", "POP3 Posterak se nepodařilo nastavit ke spouštění při startu.\n\n%1")
                             .arg(errorMessage(registered.error())));
        return false;
    }
    MessageBox::show(parent, QMessageBox::Information, title(), confirmation());
    return true;
}

#if defined(Q_OS_WIN)

bool AddStartup::canUnregister()
{
    return false;
}

bool AddStartup::unregister(QWidget*)
{
    return false;
}

bool AddStartup::isRegistered()
{
    return false;
}

// The Run value starts the copy in its own folder, whose data folder it finds as the running one did.
Result<void> AddStartup::registerProgram(const QString& programPath, const QString&)
{
    const QFileInfo program(programPath);
    // Quoted, so that a folder with blanks (C:\Program Files\...) cannot be read as another program.
    const QString command = u"\"%1\" noshow"_s.arg(
        QDir::toNativeSeparators(QDir(program.absolutePath()).filePath(program.completeBaseName())));
    const QByteArray data = command.toLocal8Bit();
    if (QString::fromLocal8Bit(data) != command) {
        return Error{
            ErrorCode::InvalidInput,
            QCoreApplication::translate("AddStartup", "Cestu k programu %1 nelze zapsat ve znakové sadě systému.")
                .arg(command)};
    }
    if (!WriteRunValue("POP3 Posterak", data.toStdString())) {
        return Error{
            ErrorCode::FileNotWritten,
            QCoreApplication::translate(
                "AddStartup",
                "Hodnotu „POP3 Posterak“ v klíči HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Run "
                "nelze zapsat (jsou potřeba práva správce).")};
    }
    return Result<void>::success();
}

#else

bool AddStartup::canUnregister()
{
    return true;
}

bool AddStartup::unregister(QWidget* parent)
{
    const Result<void> removed = AutostartEntry::remove(AutostartEntry::filePath());
    if (!removed.ok()) {
        MessageBox::show(parent, QMessageBox::Warning, title(),
                         QCoreApplication::translate(
                             "AddStartup", "Spouštění POP3 Posterak po přihlášení se nepodařilo zrušit.\n\n%1")
                             .arg(errorMessage(removed.error())));
        return false;
    }
    MessageBox::show(parent, QMessageBox::Information, title(),
                     QCoreApplication::translate("AddStartup", "POP3 Posterak se už nebude spouštět po přihlášení."));
    return true;
}

bool AddStartup::isRegistered()
{
    return AutostartEntry::isRegistered(AutostartEntry::filePath());
}

Result<void> AddStartup::registerProgram(const QString& programPath, const QString& chosenDataDir)
{
    // The started copy must not open another folder than the one the user chose for the running program.
    return AutostartEntry::write(AutostartEntry::filePath(), programPath, chosenDataDir);
}

#endif

} // namespace posterak
