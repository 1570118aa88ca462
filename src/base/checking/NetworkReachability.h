#pragma once

#include <QObject>

namespace posterak {

class MachineState;

// Tells the machine state when the system says it has no network at all, through Qt's network information
// (NetworkManager on Linux). Only "disconnected" counts as offline: a network without the internet may still
// reach a server on it, and a system that cannot tell leaves the state online. Where Qt has no backend,
// start() returns false and nothing is ever reported.
class NetworkReachability : public QObject
{
    Q_OBJECT
public:
    explicit NetworkReachability(MachineState& state, QObject* parent = nullptr);

    // Loads the system's backend and reports its present answer; false when there is none.
    bool start();

private:
    void report();

    MachineState& m_state;
};

} // namespace posterak
