#pragma once

#include "RecordingTrayPort.h"
#include "base/program/Program.h"
#include "gui/main/IconLoader.h"
#include "gui/main/Posterak.h"

#include <QAction>
#include <QLatin1StringView>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

namespace posterak::testing {

// The main window as the window tests meet it: the program on a temporary data folder (as if the user had chosen
// it), a recording tray, a tray whose presence the test decides, and an exit that only counts. The files the
// program should find at its start are written before makeWindow() or start(); a test's own fixture adds what its
// windows need.
class MainWindowFixture
{
public:
    MainWindowFixture();
    ~MainWindowFixture();
    MainWindowFixture(const MainWindowFixture&) = delete;
    MainWindowFixture& operator=(const MainWindowFixture&) = delete;

    // A file of the data folder.
    QString dataFile(const QString& name) const;

    // Makes the program and its main window on the program's arguments (replacing both when they were made before);
    // start() also runs the program's start.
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
    // Whether the user named the data folder, rather than the program finding it.
    bool dataFolderChosen = true;
    RecordingTrayPort port;
    bool trayAvailable = true;
    int quits = 0;
    IconLoader icons{dir.path()};
    std::unique_ptr<Program> program;
    std::unique_ptr<Posterak> window;
};

} // namespace posterak::testing
