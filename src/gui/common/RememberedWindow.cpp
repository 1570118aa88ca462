/*
 * Restores and records a top-level window's place, size and maximised state, and its lists' column
 * widths, in WindowMemory. The constructor restores first and only then connects to column
 * changes, so the widths it sets are not written back. Place changes arrive as the window's Move,
 * Resize and WindowStateChange events. A list with a StretchingColumn is read and written through
 * its own widths, not the widths it shows.
 */
#include "gui/common/RememberedWindow.h"

#include "base/layout/WindowMemory.h"
#include "gui/common/StretchingColumn.h"

#include <QEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
#include <QStyle>
#include <QTreeView>
#include <QWidget>
#include <QWindow>

using namespace Qt::StringLiterals;

namespace posterak {

namespace {

// The key for one list's widths: window "Main" and list "ListView1" give "Main.ListView1". Two
// lists of one window with the same object name share one entry.
QString columnsKey(const QWidget* window, const QTreeView* view)
{
    return window->objectName() + u'.' + view->objectName();
}

StretchingColumn* stretchingColumn(const QTreeView* view)
{
    // Only a direct child counts, since StretchingColumn is parented to its view.
    return view->findChild<StretchingColumn*>(QString(), Qt::FindDirectChildrenOnly);
}

// What the desktop's frame adds around a window that has none yet: the frame of a window of the program the
// desktop has framed already, else a title bar and edges as the style draws them.
QMargins frameAllowance(const QWidget* window)
{
    // The first visible window whose frame margins are not null lends them.
    for (const QWindow* framed : QGuiApplication::topLevelWindows()) {
        if (framed->isVisible() && !framed->frameMargins().isNull()) {
            return framed->frameMargins();
        }
    }
    const QStyle* style = window->style();
    const int edge = style->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, window);
    // The style's edge width on every side, with the title bar's height added on top.
    return {edge, style->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window) + edge, edge, edge};
}

} // namespace

RememberedWindow::RememberedWindow(QWidget* window, WindowMemory& memory, const QList<QTreeView*>& views)
    : QObject(window), m_window(window), m_memory(memory)
{
    restore(views);
    window->installEventFilter(this);
    for (QTreeView* view : views) {
        if (const StretchingColumn* stretching = stretchingColumn(view)) {
            // With a StretchingColumn, only changes to its own widths are remembered, not the
            // widths it sets while stretching.
            connect(stretching, &StretchingColumn::ownWidthsChanged, this, [this, view] { rememberColumns(view); });
        } else {
            connect(view->header(), &QHeaderView::sectionResized, this, [this, view] { rememberColumns(view); });
        }
    }
}

void RememberedWindow::restore(const QList<QTreeView*>& views)
{
    for (QTreeView* view : views) {
        const int columns = view->header()->count();
        // Asked for as many widths as the header has columns; with none, the list keeps its
        // designed widths.
        const std::optional<QList<int>> widths = m_memory.columnWidths(columnsKey(m_window, view), columns);
        if (!widths) {
            continue;
        }
        if (StretchingColumn* stretching = stretchingColumn(view)) {
            stretching->setOwnWidths(*widths);
            continue;
        }
        for (int column = 0; column < columns; ++column) {
            // The loop runs to the header's count, so the returned list is relied on to hold that
            // many widths.
            view->setColumnWidth(column, widths->at(column));
        }
    }
    // The placement is keyed by the window's object name alone.
    const std::optional<WindowMemory::Placement> placement = m_memory.placement(m_window->objectName());
    if (!placement) {
        return;
    }
    // The primary screen first: where a window that was on no screen of now opens.
    QList<QRect> screens;
    for (const QScreen* screen : QGuiApplication::screens()) {
        if (screen == QGuiApplication::primaryScreen()) {
            screens.prepend(screen->availableGeometry());
        } else {
            screens.append(screen->availableGeometry());
        }
    }
    // fit gets the remembered geometry, the window's minimum size, the screens with the primary
    // first, and the frame allowance. It returns a size, and a position only when it gives one;
    // with none, the window is not moved.
    const WindowMemory::Fitted fitted =
        WindowMemory::fit(placement->geometry, m_window->minimumSize(), screens, frameAllowance(m_window));
    m_window->resize(fitted.size);
    if (fitted.position) {
        m_window->move(*fitted.position);
    }
    // Maximised only after the normal size and place are set, so these stay the geometry the
    // window returns to.
    if (placement->maximized) {
        m_window->setWindowState(m_window->windowState() | Qt::WindowMaximized);
    }
}

bool RememberedWindow::eventFilter(QObject* watched, QEvent* event)
{
    // Events are only watched, never consumed.
    if (watched == m_window) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::WindowStateChange:
            rememberPlace();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

// A maximised or minimised window keeps the normal place it had; only whether it is maximised changes.
void RememberedWindow::rememberPlace()
{
    const Qt::WindowStates state = m_window->windowState();
    // A minimised window records nothing, so what was remembered before minimising stays.
    if (state & Qt::WindowMinimized) {
        return;
    }
    const std::optional<WindowMemory::Placement> before = m_memory.placement(m_window->objectName());
    // pos() is the frame's top-left corner and size() the size inside the frame.
    WindowMemory::Placement placement{QRect(m_window->pos(), m_window->size()), false};
    // Full screen is remembered as maximised.
    if (state & (Qt::WindowMaximized | Qt::WindowFullScreen)) {
        // With nothing remembered yet, Qt's normal geometry is taken. After that the remembered
        // geometry stays, so the moves and resizes that maximising sends are not taken as the
        // normal place.
        if (!before) {
            placement.geometry = m_window->normalGeometry();
        } else {
            placement.geometry = before->geometry;
        }
        placement.maximized = true;
    }
    m_memory.rememberPlacement(m_window->objectName(), placement);
}

// A stretched column is remembered at its own width: the room it was given belongs to the window's size then.
void RememberedWindow::rememberColumns(const QTreeView* view)
{
    QList<int> widths;
    if (const StretchingColumn* stretching = stretchingColumn(view)) {
        // Own widths, since the stretched width depends on the window's size at the time.
        widths = stretching->ownWidths();
    } else {
        for (int column = 0; column < view->header()->count(); ++column) {
            widths.append(view->columnWidth(column));
        }
    }
    m_memory.rememberColumnWidths(columnsKey(m_window, view), widths);
}

} // namespace posterak
