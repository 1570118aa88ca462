#pragma once

#include "base/common/Result.h"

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
    // Whether the folder may hold the user's passwords, as ssh judges ~/.ssh: it must belong to the user (or to
    // root) and no one else may write to it, or others could put their own files in it or swap the user's.
    // An error with a sentence that names the folder and what to do otherwise; a folder that does not exist
    // yet passes (it is created private).
    [[nodiscard]] static Result<void> check(const QString& folder);

private:
    // Whether the executable's folder keeps the files of a portable copy (on each platform's own terms).
    static bool isPortableCopy(const QString& executableFolder);
    // The user's own folder for the program, made when missing.
    static QString userFolder();
};

} // namespace posterak
