#include "gui/main/SystemTrayPort.h"

#include "gui/main/IconLoader.h"

#include <QMenu>

namespace posterak {

namespace {

// The size the notification service gets the envelope in; services scale it to their own size.
constexpr int NOTIFICATION_IMAGE_SIZE = 64;

} // namespace

SystemTrayPort::SystemTrayPort(IconLoader& icons, QObject* parent)
    : QObject(parent), m_icons(icons), m_notifier(QDBusConnection::sessionBus())
{
    connect(&m_icon, &QSystemTrayIcon::activated, this, &SystemTrayPort::activated);
    connect(&m_notifier, &DesktopNotifier::unavailable, this, &SystemTrayPort::showFallbackMessage);
}

void SystemTrayPort::setContextMenu(QMenu* menu)
{
    m_icon.setContextMenu(menu);
}

void SystemTrayPort::notifyIcon(TrayOperation operation, const TrayRecord& record)
{
    switch (operation) {
    case TrayOperation::Add:
        apply(record);
        if (!m_present) {
            m_present = true;
            m_icon.show();
        }
        showBalloon(record);
        break;
    case TrayOperation::Modify:
        if (m_present) {
            apply(record);
            showBalloon(record);
        }
        break;
    case TrayOperation::Delete:
        m_present = false;
        m_icon.hide();
        break;
    }
}

void SystemTrayPort::apply(const TrayRecord& record)
{
    m_icon.setIcon(m_icons.icon(record.hIcon));
    m_icon.setToolTip(record.szTip);
}

void SystemTrayPort::showBalloon(const TrayRecord& record)
{
    if (!record.showsBalloon()) {
        return;
    }
    const QImage envelope =
        m_icons.icon(TrayIcon::NewMail).pixmap(NOTIFICATION_IMAGE_SIZE, NOTIFICATION_IMAGE_SIZE).toImage();
    m_notifier.notify(record.szInfoTitle, record.szInfo, record.uTimeout, envelope);
}

void SystemTrayPort::showFallbackMessage(const QString& title, const QString& text, qint32 timeoutMs)
{
    m_icon.showMessage(title, text, m_icons.icon(TrayIcon::NewMail), timeoutMs);
}

} // namespace posterak
