/*
 * Keeps each column's own width in m_own and shows the widths that fitColumns derives from them
 * and the viewport's width, stretching column m_column. fit() runs at construction, on every
 * viewport resize and after own widths change. m_fitting marks fit's own setColumnWidth calls, so
 * the sectionResized signals they cause do not overwrite m_own.
 */
#include "gui/common/StretchingColumn.h"

#include "base/layout/ColumnFit.h"

#include <QEvent>
#include <QHeaderView>
#include <QTreeView>

namespace posterak {

StretchingColumn::StretchingColumn(QTreeView* view, int column) : QObject(view), m_view(view), m_column(column)
{
    // Own widths start as the columns' current widths, one for each header section.
    for (int section = 0; section < view->header()->count(); ++section) {
        m_own.append(view->columnWidth(section));
    }
    view->viewport()->installEventFilter(this);
    connect(view->header(), &QHeaderView::sectionResized, this,
            [this](int section, int, int width) { resized(section, width); });
    fit();
}

QList<int> StretchingColumn::ownWidths() const
{
    return m_own;
}

void StretchingColumn::setOwnWidths(const QList<int>& widths)
{
    // A list of another length is ignored, and the current own widths stay.
    if (widths.size() == m_own.size()) {
        m_own = widths;
        fit();
    }
}

bool StretchingColumn::eventFilter(QObject* watched, QEvent* event)
{
    // The inside of the list changes with the window, and with a vertical scroll bar coming or going.
    if (watched == m_view->viewport() && event->type() == QEvent::Resize) {
        fit();
    }
    return QObject::eventFilter(watched, event);
}

void StretchingColumn::resized(int column, int width)
{
    // Ignored while fit() is setting widths, and for sections outside m_own.
    if (m_fitting || column < 0 || column >= m_own.size()) {
        return;
    }
    m_own[column] = width;
    // Refitted at once: a change to one column changes the width the stretched column is shown at.
    fit();
    Q_EMIT ownWidthsChanged();
}

void StretchingColumn::fit()
{
    const QList<int> shown = fitColumns(m_own, m_column, m_view->viewport()->width());
    m_fitting = true;
    for (int column = 0; column < shown.size(); ++column) {
        // Only changed widths are set, so untouched columns send no resize signal.
        if (m_view->columnWidth(column) != shown.at(column)) {
            m_view->setColumnWidth(column, shown.at(column));
        }
    }
    m_fitting = false;
}

} // namespace posterak
