#pragma once

#include <QtGlobal>

namespace posterak {

// Where the keyboard focus was among the program's windows, so that a window can tell whether the user
// came to it from another of the program's windows or back from another program. Windows are named by an
// opaque id; 0 stands for "none of the program's windows" (another program has the focus).
//
// The desktop reports a window's activation and the move of the focus in either order, so the origin of
// an activation is the window before it when the history already names it, and the last one otherwise.
class FocusHistory
{
public:
    using WindowId = quintptr;

    void focusMoved(WindowId now);
    bool cameFromOwnWindow(WindowId activated) const;

private:
    WindowId m_current = 0;
    WindowId m_previous = 0;
};

} // namespace posterak
