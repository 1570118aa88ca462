/*
 * Keeps the last two distinct focused windows to judge where an activation came from.
 */
#include "base/summary/FocusHistory.h"

namespace posterak {

void FocusHistory::focusMoved(WindowId now)
{
    if (now == m_current) {
        return;
    }
    m_previous = m_current;
    m_current = now;
}

bool FocusHistory::cameFromOwnWindow(WindowId activated) const
{
    if (activated == 0) {
        return false;
    }
    // When the focus has already moved to the activated window, its origin is the window before
    // it.
    const WindowId origin = m_current == activated ? m_previous : m_current;
    return origin != 0 && origin != activated;
}

} // namespace posterak
