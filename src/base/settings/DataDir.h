#pragma once

#include <QString>

namespace posterak {

// The folder that holds ucty.dat, config.cfg and the icon files: $POSTERAK_DATA_DIR when set; else the
// executable's folder when it is writable (a portable copy); else $XDG_CONFIG_HOME/posterak.
class DataDir
{
public:
    static QString path();
    static QString filePath(const QString& fileName);
};

} // namespace posterak
