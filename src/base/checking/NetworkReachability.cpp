#include "base/checking/NetworkReachability.h"

#include "base/checking/MachineState.h"

#include <QNetworkInformation>

namespace posterak {

NetworkReachability::NetworkReachability(MachineState& state, QObject* parent) : QObject(parent), m_state(state)
{
}

bool NetworkReachability::start()
{
    if (!QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability)) {
        return false;
    }
    QNetworkInformation* information = QNetworkInformation::instance();
    connect(information, &QNetworkInformation::reachabilityChanged, this, &NetworkReachability::report);
    report();
    return true;
}

void NetworkReachability::report()
{
    m_state.setOnline(QNetworkInformation::instance()->reachability() !=
                      QNetworkInformation::Reachability::Disconnected);
}

} // namespace posterak
