#pragma once

#include <QString>

class QWidget;

namespace posterak {

// Registers the program to start hidden in the tray whenever the user's session starts: an autostart entry
// of the desktop session, or the Run value on Windows. It only ever adds the registration.
class AddStartup
{
public:
    // Registers the running program and confirms it to the user, or tells why it failed.
    // Returns whether the registration was written.
    static bool run(QWidget* parent);

    // Registers the program at programPath (an absolute path). Returns an error text, or an empty string.
    static QString registerProgram(const QString& programPath);
};

} // namespace posterak
