/*
 * Linux side of TrayDesktop: presence and the watch are forwarded to a TrayHost on the session
 * bus, and balloons to a DesktopNotifier. Both are created as children of this object and are
 * deleted with it.
 */
#include "gui/main/DesktopNotifier.h"
#include "gui/main/TrayDesktop.h"
#include "gui/main/TrayHost.h"

namespace posterak {

TrayDesktop::TrayDesktop(QObject* parent)
    : QObject(parent), m_host(new TrayHost(QDBusConnection::sessionBus(), this)),
      m_notifier(new DesktopNotifier(QDBusConnection::sessionBus(), this))
{
    connect(m_host, &TrayHost::appeared, this, &TrayDesktop::trayAppeared);
    // Where no notification service runs, Qt's own tray message.
    connect(m_notifier, &DesktopNotifier::unavailable, this, &TrayDesktop::balloonForTray);
}

bool TrayDesktop::isTrayPresent()
{
    return m_host->isPresent();
}

void TrayDesktop::watch()
{
    m_host->watch();
}

void TrayDesktop::notify(const QString& title, const QString& text, qint32 timeoutMs, const QImage& image)
{
    m_notifier->notify(title, text, timeoutMs, image);
}

} // namespace posterak
