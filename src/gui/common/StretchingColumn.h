#pragma once

#include <QList>
#include <QObject>

class QTreeView;

namespace posterak {

// Gives the room a list grows by to one of its columns (fitColumns): the others keep their widths, and a column
// the user widens or narrows keeps what the user gave it. What counts as each column's own width (the designed
// one, the remembered one, or the user's) is kept here; the stretched width is only what the list shows now, and
// is not what the list remembers.
class StretchingColumn : public QObject
{
    Q_OBJECT
public:
    // The view's columns stand at their designed widths.
    StretchingColumn(QTreeView* view, int column);

    QList<int> ownWidths() const;
    // Widths read back from the window's memory, one for each column.
    void setOwnWidths(const QList<int>& widths);

Q_SIGNALS:
    // The user resized a column.
    void ownWidthsChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void resized(int column, int width);
    void fit();

    QTreeView* m_view;
    int m_column;
    QList<int> m_own;
    bool m_fitting = false;
};

} // namespace posterak
