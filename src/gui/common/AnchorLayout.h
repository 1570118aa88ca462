#pragma once

#include "base/layout/Anchors.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>

class QWidget;

namespace posterak {

// Lets a window drawn in fixed places grow: each control keeps the distance to the edges it is anchored
// to (anchoredGeometry), and the container's designed size becomes its smallest. Controls are anchored
// while the container still has its designed size and every control its designed place.
class AnchorLayout : public QObject
{
    Q_OBJECT
public:
    // container: the window, or the central widget of a main window; its size now is its designed size.
    explicit AnchorLayout(QWidget* container);

    void anchor(QWidget* control, Anchors anchors);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Anchored
    {
        QPointer<QWidget> control;
        QRect designed;
        Anchors anchors;
    };

    void place();

    QWidget* m_container;
    QSize m_designed;
    QList<Anchored> m_controls;
};

} // namespace posterak
