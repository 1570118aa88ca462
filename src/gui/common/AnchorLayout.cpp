/*
 * Moves anchored controls whenever the container is resized. The container's size at construction
 * and each control's geometry at anchor() are kept as the designed layout, and anchoredGeometry
 * maps them to the container's current size.
 */
#include "gui/common/AnchorLayout.h"

#include <QEvent>
#include <QWidget>

namespace posterak {

AnchorLayout::AnchorLayout(QWidget* container)
    : QObject(container), m_container(container), m_designed(container->size())
{
    container->installEventFilter(this);
}

void AnchorLayout::anchor(QWidget* control, Anchors anchors)
{
    // The control's geometry now is taken as its designed place, so anchor it before it is moved
    // or resized.
    m_controls.append({control, control->geometry(), anchors});
}

bool AnchorLayout::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_container && event->type() == QEvent::Resize) {
        place();
    }
    return QObject::eventFilter(watched, event);
}

void AnchorLayout::place()
{
    for (const Anchored& anchored : std::as_const(m_controls)) {
        // A control deleted since it was anchored leaves a null QPointer and is skipped.
        if (anchored.control) {
            anchored.control->setGeometry(
                anchoredGeometry(anchored.designed, m_designed, m_container->size(), anchored.anchors));
        }
    }
}

} // namespace posterak
