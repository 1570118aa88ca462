#pragma once

#include <QString>

namespace posterak {

// The folder that holds ucty.dat, config.cfg and the icon files: $POSTERAK_DATA_DIR when set; else the
// executable's folder when it is a portable copy's (writable, and not an installed program's); else the user's
// own folder: $XDG_CONFIG_HOME/posterak on Linux, %APPDATA%\Posterak on Windows, made private to the user.
class DataDir
{
public:
    static QString path();
    static QString filePath(const QString& fileName);

private:
    // Whether the executable's folder keeps the files of a portable copy (on each platform's own terms).
    static bool isPortableCopy(const QString& executableFolder);
    // The user's own folder for the program, made when missing.
    static QString userFolder();
};

} // namespace posterak
