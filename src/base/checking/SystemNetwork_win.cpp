#include "base/checking/MachineState.h"
#include "base/checking/SystemNetwork.h"

#include <QNetworkInformation>

namespace posterak {

// Qt's network information reads Windows' network list manager; only "disconnected" counts as offline, as a
// network without the internet may still reach a server on it.
struct SystemNetwork::Source
{
    explicit Source(MachineState& state) : m_state(state) {}

    void report() const
    {
        m_state.setOnline(QNetworkInformation::instance()->reachability() !=
                        QNetworkInformation::Reachability::Disconnected);
    }

    MachineState& m_state;
};

SystemNetwork::SystemNetwork(MachineState& state, QObject* parent)
    : QObject(parent), m_source(std::make_unique<Source>(state))
{
}

SystemNetwork::~SystemNetwork() = default;

bool SystemNetwork::start()
{
    if (!QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability)) {
        return false;
    }
    connect(QNetworkInformation::instance(), &QNetworkInformation::reachabilityChanged, this,
            [this] { m_source->report(); });
    m_source->report();
    return true;
}

} // namespace posterak
