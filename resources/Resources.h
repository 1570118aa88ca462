#pragma once

#include <QIcon>
#include <QString>

namespace posterak {

// The pictures built into the program, under the resource prefix :/icons/ as <name>-<size>.png for the sizes
// 16, 32, 48 and 64. They are PNG copies of the drawings in resources/icons, so no image plugin is needed.
// Names: program, newmail, check, error, download, summary, settings, busy-delete, busy-header.

// Registers the resource; the library is static, so nothing would pull it into the program otherwise.
// builtinIcon() calls it; code that opens :/icons/ paths itself calls it first. Safe to call repeatedly.
void initResources();

// The built-in picture of that name in every size it is drawn in; a null icon for an unknown name.
QIcon builtinIcon(const QString& name);

// Where the installed copy of a shared file (check.ico, error.ico, download.ico) lies: share/posterak beside
// the installed bin folder, found from the running executable, so a relocated installation still finds it.
QString installedDataPath(const QString& fileName);

} // namespace posterak
