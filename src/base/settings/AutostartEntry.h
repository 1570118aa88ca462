#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace posterak {

// The desktop session's autostart entry (XDG Autostart): a desktop entry in $XDG_CONFIG_HOME/autostart that
// starts the program hidden in the tray with the single argument "noshow". Registering twice leaves one
// entry. Removing the entry is left to the user's desktop settings.
class AutostartEntry
{
public:
    // $XDG_CONFIG_HOME/autostart/posterak.desktop, ~/.config/autostart when the variable is unset.
    static QString filePath();

    // One argument in the form the Exec key needs: quoted when it holds a reserved character, "%" doubled,
    // then escaped as a desktop entry string. Empty for a text that no desktop entry can hold (control
    // characters other than tab, line feed and carriage return).
    static std::optional<QString> execArgument(const QString& argument);

    // The whole entry for the program at programPath (an absolute path); empty when the path cannot be
    // written into an Exec line.
    static std::optional<QByteArray> content(const QString& programPath);

    // Writes the entry for programPath to entryPath, creating its folder; the old entry stays whole until
    // the new one is complete. Returns an error text, or an empty string on success.
    static QString write(const QString& entryPath, const QString& programPath);
};

} // namespace posterak
