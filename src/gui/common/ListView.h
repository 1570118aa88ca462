#pragma once

#include <QAbstractItemView>
#include <QList>
#include <QString>

class QAbstractItemModel;
class QTreeView;
class QWidget;

namespace posterak {

// The program's lists (ListView1 of the main window, the summary and the account editor) are alike: a flat
// table of whole rows in the small list font, cells that are read and never edited, rows tall enough for Czech
// capitals (ListCells), an accessible name, a current row that follows a row selected by a screen reader, and
// columns at their designed widths in twips that the user may widen, the last one not stretched (a window that
// grows gives its room to a StretchingColumn). The window places the list and connects to it.
QTreeView* createListView(QWidget* parent, QAbstractItemModel* model, const QString& accessibleName,
                          const QList<int>& columnTwips,
                          QAbstractItemView::SelectionMode selection = QAbstractItemView::SingleSelection);

} // namespace posterak
