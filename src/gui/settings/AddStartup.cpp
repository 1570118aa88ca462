#include "gui/settings/AddStartup.h"

#include "base/common/ErrorText.h"
#include "gui/common/MessageBox.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#if defined(Q_OS_WIN)
#include "gui/settings/WriteRunValue.h"
#else
#include "base/settings/AutostartEntry.h"
#include "base/settings/DataDir.h"
#endif

using namespace Qt::StringLiterals;

namespace posterak {

namespace {

const QString TITLE = u"Spuštění při startu"_s;

#if defined(Q_OS_WIN)
const QString CAPTION = u"&Spouštět po startu Windows"_s;
const QString CONFIRMATION = u"Od této chvíle se bude POP3 Posterak spouštět při každém startu Windows."_s;
#else
const QString CAPTION = u"&Spouštět po přihlášení"_s;
const QString CONFIRMATION = u"Od této chvíle se bude POP3 Posterak spouštět při každém přihlášení."_s;
#endif

} // namespace

QString AddStartup::caption()
{
    return CAPTION;
}

bool AddStartup::run(QWidget* parent)
{
    const Result<void> registered = registerProgram(QCoreApplication::applicationFilePath());
    if (!registered.ok()) {
        MessageBox::show(parent, QMessageBox::Warning, TITLE,
                         u"POP3 Posterak se nepodařilo nastavit ke spouštění při startu.\n\n%1"_s.arg(
                             errorMessage(registered.error())));
        return false;
    }
    MessageBox::show(parent, QMessageBox::Information, TITLE, CONFIRMATION);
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

Result<void> AddStartup::registerProgram(const QString& programPath)
{
    const QFileInfo program(programPath);
    // Quoted, so that a folder with blanks (C:\Program Files\...) cannot be read as another program.
    const QString command = u"\"%1\" noshow"_s.arg(
        QDir::toNativeSeparators(QDir(program.absolutePath()).filePath(program.completeBaseName())));
    const QByteArray data = command.toLocal8Bit();
    if (QString::fromLocal8Bit(data) != command) {
        return Error{ErrorCode::InvalidInput,
                     u"Cestu k programu %1 nelze zapsat ve znakové sadě systému."_s.arg(command)};
    }
    if (!WriteRunValue("POP3 Posterak", data.toStdString())) {
        return Error{
            ErrorCode::FileNotWritten,
            u"Hodnotu „POP3 Posterak“ v klíči HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Run "
            u"nelze zapsat (jsou potřeba práva správce)."_s};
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
        MessageBox::show(
            parent, QMessageBox::Warning, TITLE,
            u"Spouštění POP3 Posterak po přihlášení se nepodařilo zrušit.\n\n%1"_s.arg(errorMessage(removed.error())));
        return false;
    }
    MessageBox::show(parent, QMessageBox::Information, TITLE, u"POP3 Posterak se už nebude spouštět po přihlášení."_s);
    return true;
}

bool AddStartup::isRegistered()
{
    return AutostartEntry::isRegistered(AutostartEntry::filePath());
}

Result<void> AddStartup::registerProgram(const QString& programPath)
{
    // The same folder the running program uses, when the user chose it: the started copy must not open another.
    const QString chosen = qEnvironmentVariable("POSTERAK_DATA_DIR");
    return AutostartEntry::write(AutostartEntry::filePath(), programPath,
                                 chosen.isEmpty() ? QString() : DataDir::path());
}

#endif

} // namespace posterak
