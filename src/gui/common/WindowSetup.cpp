/*
 * Gives windows their object name, title, title-bar buttons and lifetime, centres them on their
 * screen, and builds fonts from a family and a point size.
 */
#include "gui/common/WindowSetup.h"

#include <QScreen>
#include <QWidget>

namespace posterak {

void setUpFixedWindow(QWidget* window, const QString& objectName, const QString& title)
{
    window->setObjectName(objectName);
    window->setWindowTitle(title);
    window->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowCloseButtonHint);
    // Qt deletes a fixed window once it is closed, so its creator must not keep using the pointer
    // after closing it.
    window->setAttribute(Qt::WA_DeleteOnClose);
}

void setUpGrowingWindow(QWidget* window, const QString& objectName, const QString& title)
{
    window->setObjectName(objectName);
    window->setWindowTitle(title);
    window->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
}

void centreOnScreen(QWidget* window)
{
    const QRect screen = window->screen()->availableGeometry();
    // rect() starts at 0,0, so its centre is half the size: a 400×300 window on a 1920×1040 free
    // area moves to (760, 370).
    window->move(screen.center() - window->rect().center());
}

QFont designFont(const QString& family, qreal pointSize, bool bold)
{
    QFont font(family);
    font.setPointSizeF(pointSize);
    if (bold) {
        font.setBold(true);
    }
    return font;
}

} // namespace posterak
