#pragma once

#include <QStyledItemDelegate>

class QTreeView;

namespace posterak {

// How the program's lists draw their cells: rows tall enough for the háček and čárka of Czech capitals
// ("Š", "Á"), which stand above the height a font reports, a tooltip that shows a cut cell's whole
// text, and bold rows where the model says a row stands out (itemroles::EMPHASIS). A cell's own tooltip comes
// first; every tooltip is wrapped to a readable width and shown as plain text, whatever markup it seems to hold.
class ListCells : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Gives the view this delegate and rows of that height. Column widths stay widenable by the user.
    static void install(QTreeView* view);

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

    // The height a row needs in that font for accented capitals to stand whole inside it.
    static int rowHeight(const QFont& font);

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};

} // namespace posterak
