/*
 * Holds two flags and turns their changes into signals: setting the same value again emits
 * nothing, and going to sleep and waking each get a signal of their own.
 */
#include "base/checking/MachineState.h"

namespace posterak {

MachineState::MachineState(QObject* parent) : QObject(parent)
{
}

bool MachineState::isOnline() const
{
    return m_online;
}

bool MachineState::isAsleep() const
{
    return m_asleep;
}

void MachineState::setOnline(bool online)
{
    if (online == m_online) {
        return;
    }
    m_online = online;
    Q_EMIT onlineChanged(online);
}

void MachineState::setAsleep(bool asleep)
{
    if (asleep == m_asleep) {
        return;
    }
    m_asleep = asleep;
    if (asleep) {
        Q_EMIT goingToSleep();
    } else {
        Q_EMIT wokeUp();
    }
}

} // namespace posterak
