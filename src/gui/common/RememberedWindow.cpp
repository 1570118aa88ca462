#include "gui/common/RememberedWindow.h"

#include "base/layout/WindowMemory.h"

#include <QEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
#include <QTreeView>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace posterak {

namespace {

QString columnsKey(const QWidget* window, const QTreeView* view)
{
    return window->objectName() + u'.' + view->objectName();
}

} // namespace

RememberedWindow::RememberedWindow(QWidget* window, WindowMemory& memory, const QList<QTreeView*>& views)
    : QObject(window), m_window(window), m_memory(memory)
{
    restore(views);
    window->installEventFilter(this);
    for (QTreeView* view : views) {
        connect(view->header(), &QHeaderView::sectionResized, this, [this, view] { rememberColumns(view); });
    }
}

void RememberedWindow::restore(const QList<QTreeView*>& views)
{
    for (QTreeView* view : views) {
        const int columns = view->header()->count();
        if (const std::optional<QList<int>> widths = m_memory.columnWidths(columnsKey(m_window, view), columns)) {
            for (int column = 0; column < columns; ++column) {
                view->setColumnWidth(column, widths->at(column));
            }
        }
    }
    const std::optional<WindowMemory::Placement> placement = m_memory.placement(m_window->objectName());
    if (!placement) {
        return;
    }
    QList<QRect> screens;
    for (const QScreen* screen : QGuiApplication::screens()) {
        screens.append(screen->availableGeometry());
    }
    const WindowMemory::Fitted fitted = WindowMemory::fit(placement->geometry, m_window->minimumSize(), screens);
    m_window->resize(fitted.size);
    if (fitted.position) {
        m_window->move(*fitted.position);
    }
    if (placement->maximized) {
        m_window->setWindowState(m_window->windowState() | Qt::WindowMaximized);
    }
}

bool RememberedWindow::eventFilter(QObject* watched, QEvent* event)
{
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
    if (state & Qt::WindowMinimized) {
        return;
    }
    const std::optional<WindowMemory::Placement> before = m_memory.placement(m_window->objectName());
    WindowMemory::Placement placement{QRect(m_window->pos(), m_window->size()), false};
    if (state & (Qt::WindowMaximized | Qt::WindowFullScreen)) {
        if (!before) {
            placement.geometry = m_window->normalGeometry();
        } else {
            placement.geometry = before->geometry;
        }
        placement.maximized = true;
    }
    m_memory.rememberPlacement(m_window->objectName(), placement);
}

void RememberedWindow::rememberColumns(const QTreeView* view)
{
    QList<int> widths;
    for (int column = 0; column < view->header()->count(); ++column) {
        widths.append(view->columnWidth(column));
    }
    m_memory.rememberColumnWidths(columnsKey(m_window, view), widths);
}

} // namespace posterak
