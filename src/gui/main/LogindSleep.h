#pragma once

#include <QDBusConnection>
#include <QObject>

namespace posterak {

class MachineState;

// Tells the machine state when the system goes to sleep and wakes, from logind's PrepareForSleep signal
// (org.freedesktop.login1.Manager on the system bus). Where no logind runs the signal never comes and nothing
// changes.
class LogindSleep : public QObject
{
    Q_OBJECT
public:
    static constexpr auto SERVICE = "org.freedesktop.login1";
    static constexpr auto PATH = "/org/freedesktop/login1";
    static constexpr auto INTERFACE = "org.freedesktop.login1.Manager";

    // bus: the system bus for the program; a private one in tests.
    LogindSleep(const QDBusConnection& bus, MachineState& state, QObject* parent = nullptr);

    // Subscribes to the signal; false when the bus cannot be reached.
    bool start();

private Q_SLOTS:
    void prepareForSleep(bool start);

private:
    QDBusConnection m_bus;
    MachineState& m_state;
};

} // namespace posterak
