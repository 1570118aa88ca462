#pragma once

#include "base/tray/TrayRecord.h"

#include <QIcon>

namespace posterak {

// The pictures of the program's states. check.ico, error.ico and download.ico are read anew at every call,
// from the data folder first (a user may replace them there), then from the installed share folder, then
// from the copies built into the program; the program icon and the new-mail envelope are always built in.
class IconLoader
{
public:
    static QIcon icon(TrayIcon which);
};

} // namespace posterak
