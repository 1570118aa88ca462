#pragma once

#include <QObject>
#include <memory>

namespace posterak {

class MachineState;

// Tells the machine state when the system has no network at all: NetworkManager's state on the system bus on
// Linux (NetworkReachability), the system's own network list through Qt's network information on Windows. Where
// the system tells nothing, the machine stays online.
class SystemNetwork : public QObject
{
    Q_OBJECT
public:
    explicit SystemNetwork(MachineState& state, QObject* parent = nullptr);
    ~SystemNetwork() override;

    // Starts listening and reports the present state; false when the system's source cannot be reached.
    bool start();

private:
    struct Source;
    std::unique_ptr<Source> m_source;
};

} // namespace posterak
