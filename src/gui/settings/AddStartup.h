#pragma once

#include "base/common/Result.h"

#include <QString>

class QWidget;

namespace posterak {

// The menu item that registers the program to start hidden in the tray whenever the user's session starts
// (SessionStart: an autostart entry of the desktop session, or the Run value on Windows), with its message boxes.
// On the desktop session the registration can be seen (isRegistered) and taken back (unregister); the Windows
// build only ever adds it, and says so when neither Run key could be written.
class AddStartup
{
public:
    // The menu item's caption on this platform.
    static QString caption();
    // Whether the menu item shows a check mark that follows the registration.
    static bool canUnregister();

    // Registers the running program and confirms it to the user, or tells why it failed. chosenDataDir: the data
    // folder the user chose for the running program (POSTERAK_DATA_DIR), empty when the program found it itself.
    // Returns whether the registration was written.
    static bool run(QWidget* parent, const QString& chosenDataDir);
    // Takes the registration back and confirms it, or tells why it failed. Returns whether it is gone.
    static bool unregister(QWidget* parent);
    static bool isRegistered();

    // Registers the program at programPath (an absolute path) on the chosen data folder, if one is.
    static Result<void> registerProgram(const QString& programPath, const QString& chosenDataDir);
};

} // namespace posterak
