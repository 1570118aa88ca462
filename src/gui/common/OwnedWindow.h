#pragma once

#include <QWidget>

namespace posterak {

// Shows a window and brings it to the front; a minimised window is restored first, to the size it had.
inline void bringToFront(QWidget* window)
{
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->activateWindow();
}

// The windows the main window owns exist at most once each: brings the owner's open window of that kind to
// the front (restored when minimised) and returns it, or returns null when there is none. A closed window
// lingers hidden until it is deleted, and does not count.
template <typename Window> Window* raiseOpenWindow(QWidget* owner)
{
    for (Window* window : owner->findChildren<Window*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!window->isHidden()) {
            bringToFront(window);
            return window;
        }
    }
    return nullptr;
}

} // namespace posterak
