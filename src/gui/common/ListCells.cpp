#include "gui/common/ListCells.h"

#include "base/layout/ItemRoles.h"
#include "base/text/DisplayText.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QStyle>
#include <QToolTip>
#include <QTreeView>

using namespace Qt::StringLiterals;

namespace posterak {

namespace {

// The Czech letters that reach highest above the cap height and lowest below the baseline.
const QString TALLEST = u"ŠŽČŘĎŤŇÁÉÍÓÚŮÝĚjgyp"_s;

// A tooltip is rich text whenever its text looks like markup to Qt, and a subject or a server's words may look
// like anything: "<img width=6000 height=6000>" would cover the screen, "<img src=file:...>" draw a local picture.
// Escaped, every character shows as it is, its lines as they were wrapped.
QString plainToolTip(const QString& text)
{
    return u"<p style=\"white-space:pre\">"_s + text.toHtmlEscaped() + u"</p>"_s;
}

} // namespace

void ListCells::install(QTreeView* view)
{
    view->setItemDelegate(new ListCells(view));
    view->header()->setSectionResizeMode(QHeaderView::Interactive);
}

int ListCells::rowHeight(const QFont& font)
{
    const QFontMetrics metrics(font);
    const QRect ink = metrics.boundingRect(TALLEST);
    // A cell centres the font's own line (ascent and descent): what stands out of it must fit on both sides.
    const int above = std::max(0, -ink.top() - metrics.ascent());
    const int below = std::max(0, ink.bottom() - metrics.descent());
    return metrics.height() + 2 * std::max(above, below);
}

void ListCells::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    if (index.data(itemroles::EMPHASIS).toBool()) {
        option->font.setBold(true);
        option->fontMetrics = QFontMetrics(option->font);
    }
}

QSize ListCells::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    const QStyle* style = option.widget ? option.widget->style() : QApplication::style();
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameVMargin, &option, option.widget) + 1;
    size.setHeight(std::max(size.height(), rowHeight(option.font) + 2 * margin));
    return size;
}

bool ListCells::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                          const QModelIndex& index)
{
    if (event->type() != QEvent::ToolTip || !index.isValid()) {
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    }
    QString tip = index.data(Qt::ToolTipRole).toString();
    if (tip.isEmpty()) {
        const QString text = index.data(Qt::DisplayRole).toString();
        QStyleOptionViewItem cell = option;
        initStyleOption(&cell, index);
        const QStyle* style = view->style();
        const QRect room = style->subElementRect(QStyle::SE_ItemViewItemText, &cell, view);
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, &cell, view) + 1;
        if (cell.fontMetrics.horizontalAdvance(text) > room.width() - 2 * margin) {
            tip = text;
        }
    }
    if (tip.isEmpty()) {
        QToolTip::hideText();
        return true;
    }
    QToolTip::showText(event->globalPos(), plainToolTip(displaytext::wrap(tip)), view, view->visualRect(index));
    return true;
}

} // namespace posterak
