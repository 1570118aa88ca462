#pragma once

#include <QIcon>
#include <QString>

namespace posterak {

// The pictures built into the program, under the resource prefix :/icons/: the drawings of resources/icons as
// <name>.svg, drawn sharp at any size and screen scale by Qt's SVG icon engine, and PNG copies of them as
// <name>-<size>.png for the sizes 16, 22, 24, 32, 48 and 64, shown at those sizes (and at every size on a system
// without that engine).
// Names: program, newmail, check, error, download, summary, settings, busy-delete, busy-header.

// Registers the resource; the library is static, so nothing would pull it into the program otherwise.
// builtinIcon() calls it; code that opens :/icons/ paths itself calls it first. Safe to call repeatedly.
void initResources();

// The built-in picture of that name: its PNG copy at a rendered size, its SVG drawing at any other (else the
// copies scaled); a null icon for an unknown name.
QIcon builtinIcon(const QString& name);

// Where the installed copy of a shared file (check.ico, error.ico, download.ico) lies: share/posterak beside
// the installed bin folder, found from the running executable, so a relocated installation still finds it.
QString installedDataPath(const QString& fileName);

} // namespace posterak
