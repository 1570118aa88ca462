#pragma once

#include <QObject>

namespace posterak {

// What the rounds need to know of the machine: whether it has a network and whether it is about to sleep or has
// just woken. Sources that know (the system's network reachability, logind on the system bus) report here; tests
// set it directly. With no source at all it stays online and awake, and the rounds run as they always did.
class MachineState : public QObject
{
    Q_OBJECT
public:
    explicit MachineState(QObject* parent = nullptr);

    bool isOnline() const;
    bool isAsleep() const;

    void setOnline(bool online);
    // The system is going to sleep (true) or has woken (false).
    void setAsleep(bool asleep);

Q_SIGNALS:
    // Only on a change.
    void onlineChanged(bool online);
    void goingToSleep();
    void wokeUp();

private:
    bool m_online = true;
    bool m_asleep = false;
};

} // namespace posterak
