/*
 * On Linux, sleep news comes from a LogindSleep on the system bus; it is made along with the
 * SystemSleep and subscribes when start() is called.
 */
#include "gui/main/LogindSleep.h"
#include "gui/main/SystemSleep.h"

namespace posterak {

struct SystemSleep::Source
{
    explicit Source(MachineState& state) : logind(QDBusConnection::systemBus(), state) {}

    LogindSleep logind;
};

SystemSleep::SystemSleep(MachineState& state, QObject* parent)
    : QObject(parent), m_source(std::make_unique<Source>(state))
{
}

SystemSleep::~SystemSleep() = default;

bool SystemSleep::start()
{
    return m_source->logind.start();
}

} // namespace posterak
