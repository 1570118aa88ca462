#pragma once

#include <QWidget>

namespace posterak {

// The windows the main window owns exist at most once each: brings the owner's open window of that kind to
// the front and returns it, or returns null when there is none. A closed window lingers hidden until it is
// deleted, and does not count.
template <typename Window> Window* raiseOpenWindow(QWidget* owner)
{
    for (Window* window : owner->findChildren<Window*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!window->isHidden()) {
            window->raise();
            window->activateWindow();
            return window;
        }
    }
    return nullptr;
}

} // namespace posterak
