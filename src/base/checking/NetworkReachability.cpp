#include "base/checking/NetworkReachability.h"

#include "base/checking/MachineState.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

namespace posterak {

using namespace Qt::StringLiterals;

namespace {

// NetworkManager's NMState values that mean no connection at all.
constexpr uint NM_STATE_DISCONNECTED = 20;
constexpr uint NM_STATE_DISCONNECTING = 30;

} // namespace

NetworkReachability::NetworkReachability(const QDBusConnection& bus, MachineState& state, QObject* parent)
    : QObject(parent), m_bus(bus), m_state(state)
{
}

bool NetworkReachability::start()
{
    if (!m_bus.isConnected()) {
        return false;
    }
    // Qt DBus delivers a bus signal only to a slot named by its signature.
    m_bus.connect(QLatin1StringView(SERVICE), QLatin1StringView(PATH), QLatin1StringView(INTERFACE), u"StateChanged"_s,
                  this, SLOT(stateChanged(uint)));
    QDBusMessage ask = QDBusMessage::createMethodCall(QLatin1StringView(SERVICE), QLatin1StringView(PATH),
                                                      u"org.freedesktop.DBus.Properties"_s, u"Get"_s);
    ask << QString::fromLatin1(INTERFACE) << u"State"_s;
    // Asked without waiting: a bus without NetworkManager answers with an error, and nothing changes.
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(ask), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
        const QDBusPendingReply<QDBusVariant> reply = *call;
        if (!reply.isError()) {
            stateChanged(reply.value().variant().toUInt());
        }
        call->deleteLater();
    });
    return true;
}

bool NetworkReachability::isOffline(uint nmState)
{
    return nmState == NM_STATE_DISCONNECTED || nmState == NM_STATE_DISCONNECTING;
}

void NetworkReachability::stateChanged(uint nmState)
{
    m_state.setOnline(!isOffline(nmState));
}

} // namespace posterak
