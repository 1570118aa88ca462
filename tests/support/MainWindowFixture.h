#pragma once

#include "RecordingTrayPort.h"
#include "gui/main/Posterak.h"

#include <QAction>
#include <QLatin1StringView>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

namespace posterak::testing {

// The main window as the window tests meet it: its data folder a temporary folder (POSTERAK_DATA_DIR points
// there from the fixture's construction), a recording tray, a tray whose presence the test decides, and an
// exit that only counts. The files the program should find at its start are written before makeWindow() or
// start(); a test's own fixture adds what its windows need.
class MainWindowFixture
{
public:
    MainWindowFixture();
    ~MainWindowFixture();
    MainWindowFixture(const MainWindowFixture&) = delete;
    MainWindowFixture& operator=(const MainWindowFixture&) = delete;

    // A file of the data folder.
    QString dataFile(const QString& name) const;

    // Makes the main window on the program's arguments; start() also runs the program's start.
    Posterak& makeWindow(const QStringList& arguments = {});
    Posterak& start(const QStringList& arguments = {});

    template <typename T> T* child(const char* name) const { return window->findChild<T*>(QLatin1StringView(name)); }

    // Chooses the main window's menu item of that name; a missing one fails the test.
    void trigger(const char* action) const;

    // Chooses the menu item and returns the newest window of that kind the main window owns, or null.
    template <typename T> T* opened(const char* action) const
    {
        window->findChild<QAction*>(QLatin1StringView(action))->trigger();
        const QList<T*> windows = window->findChildren<T*>();
        return windows.isEmpty() ? nullptr : windows.last();
    }

    QTemporaryDir dir;
    RecordingTrayPort port;
    bool trayAvailable = true;
    int quits = 0;
    std::unique_ptr<Posterak> window;
};

} // namespace posterak::testing
