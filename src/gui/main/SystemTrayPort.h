#pragma once

#include "base/tray/TrayRecord.h"
#include "gui/main/TrayDesktop.h"

#include <QObject>
#include <QPointer>
#include <QSystemTrayIcon>
#include <memory>

class QMenu;

namespace posterak {

class IconLoader;

// The desktop's tray behind the tray port: adding shows the icon, deleting hides it, and a modify updates
// icon and tooltip and, when the record carries a balloon, shows it as the desktop shows balloons (TrayDesktop: a
// desktop notification, or the tray icon's own message). Like the tray it stands for, a modify or a
// balloon while the icon is not there changes nothing on screen. The pictures come from the main window's
// icon loader, which outlives every call that shows one.
//
// Qt's tray icon is only created once the desktop has a tray (TrayDesktop): a desktop whose panel comes up after the
// program still gets the icon, with the record of the latest call, the moment its tray appears.
class SystemTrayPort : public QObject, public TrayPort
{
    Q_OBJECT
public:
    explicit SystemTrayPort(IconLoader& icons, QObject* parent = nullptr);

    // The tray opens this menu itself on a right click, where the desktop puts menus.
    void setContextMenu(QMenu* menu);
    void notifyIcon(TrayOperation operation, const TrayRecord& record) override;

    // Whether the desktop has a tray; before one appeared, asked of the desktop anew at each call.
    bool isTrayAvailable();

Q_SIGNALS:
    void activated(QSystemTrayIcon::ActivationReason reason);
    void trayAppeared();

private:
    void createIcon();
    void apply(const TrayRecord& record);
    void showBalloon(const TrayRecord& record);
    void showTrayMessage(const QString& title, const QString& text, qint32 timeoutMs);

    IconLoader& m_icons;
    TrayDesktop m_desktop;
    // None until the desktop has a tray.
    std::unique_ptr<QSystemTrayIcon> m_icon;
    QPointer<QMenu> m_menu;
    TrayRecord m_record;
    bool m_present = false;
};

} // namespace posterak
