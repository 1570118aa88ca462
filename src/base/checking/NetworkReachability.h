#pragma once

#include <QDBusConnection>
#include <QObject>

namespace posterak {

class MachineState;

// Tells the machine state when NetworkManager says the system has no network at all: its State property and its
// StateChanged signal (org.freedesktop.NetworkManager on the system bus), asked directly rather than through Qt's
// network information, whose plugins cost the idle program more than a megabyte. Only "disconnected" (and
// "disconnecting") count as offline: a network without the internet may still reach a server on it, and a state
// that tells nothing leaves the machine online. Where no NetworkManager runs, nothing is ever reported.
class NetworkReachability : public QObject
{
    Q_OBJECT
public:
    static constexpr auto SERVICE = "org.freedesktop.NetworkManager";
    static constexpr auto PATH = "/org/freedesktop/NetworkManager";
    static constexpr auto INTERFACE = "org.freedesktop.NetworkManager";

    // bus: the system bus for the program; a private one in tests.
    NetworkReachability(const QDBusConnection& bus, MachineState& state, QObject* parent = nullptr);

    // Subscribes to the signal and asks for the present state; false when the bus cannot be reached.
    bool start();

    // Whether a NetworkManager state (NMState) means no network at all.
    static bool isOffline(uint nmState);

private Q_SLOTS:
    void stateChanged(uint nmState);

private:
    QDBusConnection m_bus;
    MachineState& m_state;
};

} // namespace posterak
