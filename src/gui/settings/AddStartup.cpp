/*
 * Wraps SessionStart with the message boxes the menu item shows. run and unregister report every
 * outcome in a box and return whether it succeeded; the other methods pass straight through. A
 * failure's reason comes from errorMessage on the failed Result and replaces %1 in a translated
 * sentence.
 */
#include "gui/settings/AddStartup.h"

#include "base/common/ErrorText.h"
#include "base/desktop/SessionStart.h"
#include "gui/common/MessageBox.h"

#include <QCoreApplication>

namespace posterak {

namespace {

// A function, not a constant: the text is looked up in the language chosen at start.
QString title()
{
    return QCoreApplication::translate("AddStartup", "Spuštění při startu");
}

} // namespace

QString AddStartup::caption()
{
    return SessionStart::caption();
}

bool AddStartup::canUnregister()
{
    return SessionStart::canUnregister();
}

bool AddStartup::run(QWidget* parent, const QString& chosenDataDir)
{
    // applicationFilePath gives the running executable's absolute path, as registerProgram
    // expects, so the session later starts this same binary.
    const Result<void> registered = registerProgram(QCoreApplication::applicationFilePath(), chosenDataDir);
    if (!registered.ok()) {
        // The reason follows the sentence after a blank line; false tells the caller nothing was
        // written.
        MessageBox::show(parent, QMessageBox::Warning, title(),
                         QCoreApplication::translate(
                             "AddStartup", "POP3 Posterak se nepodařilo nastavit ke spouštění při startu.\n\n%1")
                             .arg(errorMessage(registered.error())));
        return false;
    }
    // The confirmation text is SessionStart's, not translated here.
    MessageBox::show(parent, QMessageBox::Information, title(), SessionStart::confirmation());
    return true;
}

bool AddStartup::unregister(QWidget* parent)
{
    // Success shows an information box; failure shows a warning with the reason, and the return
    // value lets the menu's check mark follow.
    const Result<void> removed = SessionStart::unregister();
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
    return SessionStart::isRegistered();
}

Result<void> AddStartup::registerProgram(const QString& programPath, const QString& chosenDataDir)
{
    return SessionStart::registerProgram(programPath, chosenDataDir);
}

} // namespace posterak
