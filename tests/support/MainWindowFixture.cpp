/*
 * Builds the program and its main window on the fixture's temporary folder and recording tray, and
 * triggers the window's actions by object name. The tray check reads trayAvailable each time it is
 * asked, so a test may change it after the window is made; quitting only increments quits.
 */
#include "MainWindowFixture.h"

#include <QTest>

namespace posterak::testing {

MainWindowFixture::MainWindowFixture() = default;

MainWindowFixture::~MainWindowFixture() = default;

QString MainWindowFixture::dataFile(const QString& name) const
{
    return dir.filePath(name);
}

Posterak& MainWindowFixture::makeWindow(const QStringList& arguments)
{
    // The program before it is made anew ends as a program ends, its files written.
    window.reset();
    program.reset();
    program = std::make_unique<Program>(DataFolder{dir.path(), dataFolderChosen}, port);
    window = std::make_unique<Posterak>(*program, icons, arguments);
    window->setTrayAvailability([this] { return trayAvailable; });
    window->setQuitAction([this] { ++quits; });
    return *window;
}

Posterak& MainWindowFixture::start(const QStringList& arguments)
{
    makeWindow(arguments).start();
    return *window;
}

void MainWindowFixture::trigger(const char* action) const
{
    QAction* item = child<QAction>(action);
    QVERIFY(item);
    item->trigger();
}

} // namespace posterak::testing
