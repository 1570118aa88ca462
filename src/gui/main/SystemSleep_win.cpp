#include "base/checking/MachineState.h"
#include "gui/main/SystemSleep.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <windows.h>

namespace posterak {

// Windows sends WM_POWERBROADCAST to every top-level window of a program before it suspends and after it resumes;
// Qt's own windows receive it, so a filter on the program's messages sees it.
struct SystemSleep::Source : public QAbstractNativeEventFilter
{
    explicit Source(MachineState& state) : m_state(state) {}

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        if (eventType != "windows_generic_MSG") {
            return false;
        }
        const MSG* msg = static_cast<const MSG*>(message);
        if (msg->message != WM_POWERBROADCAST) {
            return false;
        }
        switch (msg->wParam) {
        case PBT_APMSUSPEND:
            m_state.setAsleep(true);
            break;
        case PBT_APMRESUMEAUTOMATIC:
        case PBT_APMRESUMESUSPEND:
            m_state.setAsleep(false);
            break;
        default:
            break;
        }
        return false;
    }

    MachineState& m_state;
};

SystemSleep::SystemSleep(MachineState& state, QObject* parent)
    : QObject(parent), m_source(std::make_unique<Source>(state))
{
}

SystemSleep::~SystemSleep()
{
    if (QCoreApplication::instance() != nullptr) {
        QCoreApplication::instance()->removeNativeEventFilter(m_source.get());
    }
}

bool SystemSleep::start()
{
    if (QCoreApplication::instance() == nullptr) {
        return false;
    }
    QCoreApplication::instance()->installNativeEventFilter(m_source.get());
    return true;
}

} // namespace posterak
