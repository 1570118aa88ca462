#pragma once

#include <QFont>
#include <QString>

class QWidget;

namespace posterak {

// What every window of the program sets before its controls: its object name and title, and the title bar of
// its kind. A fixed window (a dialog that keeps its designed size) has only the system menu and the close
// button and is deleted when closed; a growing window (one that holds a list or a long text) also minimises
// and maximises, and its owner decides its sizes and its lifetime.
void setUpFixedWindow(QWidget* window, const QString& objectName, const QString& title);
void setUpGrowingWindow(QWidget* window, const QString& objectName, const QString& title);

// Places the window in the middle of its screen's free area.
void centreOnScreen(QWidget* window);

// A font as the windows were designed with it: a family and a size in points. Where the family is missing,
// Qt's nearest match stands in.
QFont designFont(const QString& family, qreal pointSize, bool bold = false);

} // namespace posterak
