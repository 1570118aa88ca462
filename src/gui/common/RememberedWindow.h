#pragma once

#include <QList>
#include <QObject>

class QTreeView;
class QWidget;

namespace posterak {

class WindowMemory;

// A window that opens where the user left it: at its creation it takes its remembered place, size and
// maximised state, and its lists their column widths, from WindowMemory; every later move, resize and
// column change is remembered under the window's object name. The window's designed size is its smallest; the
// place and size are fitted to the screens of now (WindowMemory::fit). A list with a StretchingColumn is
// remembered at its columns' own widths.
class RememberedWindow : public QObject
{
    Q_OBJECT
public:
    // window: a top-level window at its designed size; views: its lists, at their designed widths, each with its
    // StretchingColumn when it has one.
    RememberedWindow(QWidget* window, WindowMemory& memory, const QList<QTreeView*>& views = {});

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void restore(const QList<QTreeView*>& views);
    void rememberPlace();
    void rememberColumns(const QTreeView* view);

    QWidget* m_window;
    WindowMemory& m_memory;
};

} // namespace posterak
