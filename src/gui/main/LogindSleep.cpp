#include "gui/main/LogindSleep.h"

#include "base/checking/MachineState.h"

namespace posterak {

using namespace Qt::StringLiterals;

LogindSleep::LogindSleep(const QDBusConnection& bus, MachineState& state, QObject* parent)
    : QObject(parent), m_bus(bus), m_state(state)
{
}

bool LogindSleep::start()
{
    if (!m_bus.isConnected()) {
        return false;
    }
    // Qt DBus delivers a bus signal only to a slot named by its signature.
    return m_bus.connect(QLatin1StringView(SERVICE), QLatin1StringView(PATH), QLatin1StringView(INTERFACE),
                         u"PrepareForSleep"_s, this, SLOT(prepareForSleep(bool)));
}

void LogindSleep::prepareForSleep(bool start)
{
    m_state.setAsleep(start);
}

} // namespace posterak
