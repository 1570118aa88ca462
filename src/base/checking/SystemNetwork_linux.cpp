/*
 * On Linux the source is a NetworkReachability built on the system D-Bus connection and the
 * machine state; start() forwards to its start() and returns its answer.
 */
#include "base/checking/NetworkReachability.h"
#include "base/checking/SystemNetwork.h"

namespace posterak {

struct SystemNetwork::Source
{
    explicit Source(MachineState& state) : networkManager(QDBusConnection::systemBus(), state) {}

    NetworkReachability networkManager;
};

SystemNetwork::SystemNetwork(MachineState& state, QObject* parent)
    : QObject(parent), m_source(std::make_unique<Source>(state))
{
}

SystemNetwork::~SystemNetwork() = default;

bool SystemNetwork::start()
{
    return m_source->networkManager.start();
}

} // namespace posterak
