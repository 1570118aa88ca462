#pragma once

#include "base/common/Result.h"

#include <QString>

namespace posterak {

// Starting the program hidden in the tray whenever the user's session starts ("noshow"): on Linux an autostart
// entry of the desktop session (AutostartEntry), which can be seen and taken back; on Windows the Run value
// "POP3 Posterak" (WriteRunValue), which the program only ever adds.
class SessionStart
{
public:
    // The menu item's caption and the confirmation after a registration, on this platform.
    static QString caption();
    static QString confirmation();
    // Whether the menu item shows a check mark that follows the registration and takes it back.
    static bool canUnregister();

    // Registers the program at programPath (an absolute path); chosenDataDir, the data folder the user chose for
    // the running program (empty: the program's own choice), is passed on where the platform can.
    [[nodiscard]] static Result<void> registerProgram(const QString& programPath, const QString& chosenDataDir);
    [[nodiscard]] static Result<void> unregister();
    static bool isRegistered();
};

} // namespace posterak
