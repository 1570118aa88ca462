#pragma once

#include "base/common/Result.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace posterak {

// The desktop session's autostart entry (XDG Autostart): a desktop entry in $XDG_CONFIG_HOME/autostart that
// starts the program hidden in the tray with the single argument "noshow", on the data folder it was made
// from when that folder was chosen with POSTERAK_DATA_DIR. Registering twice leaves one entry.
class AutostartEntry
{
public:
    // $XDG_CONFIG_HOME/autostart/posterak.desktop, ~/.config/autostart when the variable is unset.
    static QString filePath();

    // One argument in the form the Exec key needs: quoted when it holds a reserved character, "%" doubled,
    // then escaped as a desktop entry string. Empty for a text that no desktop entry can hold (control
    // characters other than tab, line feed and carriage return).
    static std::optional<QString> execArgument(const QString& argument);

    // The whole entry for the program at programPath (an absolute path). A dataDir that is not empty is
    // handed to the program as POSTERAK_DATA_DIR through env(1), since an Exec line sets no variables of its
    // own. Empty when a path cannot be written into an Exec line.
    static std::optional<QByteArray> content(const QString& programPath, const QString& dataDir = {});

    // Writes the entry for programPath (and dataDir, as for content()) to entryPath, creating its folder; the
    // old entry stays whole until the new one is complete.
    static Result<void> write(const QString& entryPath, const QString& programPath, const QString& dataDir = {});

    // Whether an entry at entryPath starts a program with the session: it is there, is an application and
    // the user has not switched it off in the desktop's settings (Hidden, X-GNOME-Autostart-enabled).
    static bool isRegistered(const QString& entryPath);

    // Removes the entry at entryPath; an entry that is not there is removed already.
    static Result<void> remove(const QString& entryPath);
};

} // namespace posterak
