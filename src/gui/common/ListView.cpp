#include "gui/common/ListView.h"

#include "gui/common/ListCells.h"
#include "gui/common/Twips.h"
#include "gui/common/WindowSetup.h"

#include <QHeaderView>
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
    view->header()->setStretchLastSection(false);
    for (int column = 0; column < columnTwips.size(); ++column) {
        view->setColumnWidth(column, twips::px(columnTwips.at(column)));
    }
    return view;
}

} // namespace posterak
