/*
 * Keeps the latest tray record and whether the icon should be visible, whether or not Qt's tray
 * icon exists yet, so notifyIcon can be called before the desktop has a tray. The constructor
 * wires TrayDesktop's signals and starts the watch. createIcon builds the QSystemTrayIcon on the
 * first trayAppeared and replays the stored record when an Add is in force. Balloons go to
 * TrayDesktop, which may hand them back through showTrayMessage.
 */
#include "gui/main/SystemTrayPort.h"

#include "gui/main/IconLoader.h"

#include <QMenu>

namespace posterak {

namespace {

// The size the notification service gets the envelope in; services scale it to their own size.
constexpr int NOTIFICATION_IMAGE_SIZE = 64;

} // namespace

SystemTrayPort::SystemTrayPort(IconLoader& icons, QObject* parent) : QObject(parent), m_icons(icons)
{
    // Connected before watch(): the Windows watch emits trayAppeared synchronously, and without
    // this connection the icon would never be created.
    connect(&m_desktop, &TrayDesktop::balloonForTray, this, &SystemTrayPort::showTrayMessage);
    connect(&m_desktop, &TrayDesktop::trayAppeared, this, &SystemTrayPort::createIcon);
    m_desktop.watch();
}

void SystemTrayPort::setContextMenu(QMenu* menu)
{
    m_menu = menu;
    if (m_icon) {
        m_icon->setContextMenu(menu);
    }
}

bool SystemTrayPort::isTrayAvailable()
{
    // Until the icon exists Qt's tray is not touched, so the question goes to the desktop.
    if (!m_icon) {
        return m_desktop.isTrayPresent();
    }
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void SystemTrayPort::createIcon()
{
    // A repeated trayAppeared creates no second icon.
    if (m_icon) {
        return;
    }
    m_icon = std::make_unique<QSystemTrayIcon>();
    connect(m_icon.get(), &QSystemTrayIcon::activated, this, &SystemTrayPort::activated);
    m_icon->setContextMenu(m_menu);
    // True only after an Add with no Delete since; the stored record makes the new icon show the
    // latest state.
    if (m_present) {
        apply(m_record);
        m_icon->show();
    }
    Q_EMIT trayAppeared();
}

void SystemTrayPort::notifyIcon(TrayOperation operation, const TrayRecord& record)
{
    switch (operation) {
    case TrayOperation::Add:
        apply(record);
        // A second Add while present updates the icon and balloon but does not call show again.
        if (!m_present) {
            m_present = true;
            if (m_icon) {
                m_icon->show();
            }
        }
        showBalloon(record);
        break;
    case TrayOperation::Modify:
        // A Modify before any Add or after a Delete is dropped, and m_record keeps the last
        // applied record.
        if (m_present) {
            apply(record);
            showBalloon(record);
        }
        break;
    case TrayOperation::Delete:
        m_present = false;
        if (m_icon) {
            m_icon->hide();
        }
        break;
    }
}

void SystemTrayPort::apply(const TrayRecord& record)
{
    // Stored even without an icon, so createIcon can replay it later.
    m_record = record;
    if (m_icon) {
        m_icon->setIcon(m_icons.icon(record.hIcon));
        m_icon->setToolTip(record.szTip);
    }
}

void SystemTrayPort::showBalloon(const TrayRecord& record)
{
    if (!record.showsBalloon()) {
        return;
    }
    const QImage envelope =
        m_icons.icon(TrayIcon::NewMail).pixmap(NOTIFICATION_IMAGE_SIZE, NOTIFICATION_IMAGE_SIZE).toImage();
    m_desktop.notify(record.szInfoTitle, record.szInfo, record.uTimeout, envelope);
}

void SystemTrayPort::showTrayMessage(const QString& title, const QString& text, qint32 timeoutMs)
{
    // Without an icon the balloon is dropped.
    if (m_icon) {
        m_icon->showMessage(title, text, m_icons.icon(TrayIcon::NewMail), timeoutMs);
    }
}

} // namespace posterak
