#include "gui/common/ListView.h"

#include "gui/common/ListCells.h"
#include "gui/common/Twips.h"
#include "gui/common/WindowSetup.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTreeView>

using namespace Qt::StringLiterals;

namespace posterak {

QTreeView* createListView(QWidget* parent, QAbstractItemModel* model, const QString& accessibleName,
                          const QList<int>& columnTwips, QAbstractItemView::SelectionMode selection)
{
    auto* view = new QTreeView(parent);
    view->setObjectName(u"ListView1"_s);
    view->setRootIsDecorated(false);
    view->setItemsExpandable(false);
    view->setUniformRowHeights(true);
    view->setAllColumnsShowFocus(true);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setSelectionMode(selection);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setFont(designFont(u"Small Fonts"_s, 6.75));
    view->setModel(model);
    view->setAccessibleName(accessibleName);
    ListCells::install(view);
    // A screen reader selects a row without making it current; what acts on the current row (the summary's
    // "Vlastnosti") must act on the row the user chose. The mouse and the keyboard make the row current first.
    QObject::connect(
        view->selectionModel(), &QItemSelectionModel::selectionChanged, view, [view](const QItemSelection& selected) {
            const QModelIndex current = view->currentIndex();
            if (selected.isEmpty() || (current.isValid() && view->selectionModel()->isRowSelected(current.row()))) {
                return;
            }
            view->selectionModel()->setCurrentIndex(selected.first().topLeft(), QItemSelectionModel::NoUpdate);
        });
    view->header()->setStretchLastSection(false);
    for (int column = 0; column < columnTwips.size(); ++column) {
        view->setColumnWidth(column, twips::px(columnTwips.at(column)));
    }
    return view;
}

} // namespace posterak
