#pragma once

#include "base/tray/TrayRecord.h"
#include "gui/main/DesktopNotifier.h"

#include <QObject>
#include <QSystemTrayIcon>

class QMenu;

namespace posterak {

class IconLoader;

// The desktop's tray behind the tray port: adding shows the icon, deleting hides it, and a modify updates
// icon and tooltip and, when the record carries a balloon, shows it as a desktop notification (Qt's own
// tray message only where no notification service runs). Like the tray it stands for, a modify or a
// balloon while the icon is not there changes nothing on screen. The pictures come from the main window's
// icon loader, which outlives every call that shows one.
class SystemTrayPort : public QObject, public TrayPort
{
    Q_OBJECT
public:
    explicit SystemTrayPort(IconLoader& icons, QObject* parent = nullptr);

    // The tray opens this menu itself on a right click, where the desktop puts menus.
    void setContextMenu(QMenu* menu);
    void notifyIcon(TrayOperation operation, const TrayRecord& record) override;

Q_SIGNALS:
    void activated(QSystemTrayIcon::ActivationReason reason);

private:
    void apply(const TrayRecord& record);
    void showBalloon(const TrayRecord& record);
    void showFallbackMessage(const QString& title, const QString& text, qint32 timeoutMs);

    IconLoader& m_icons;
    QSystemTrayIcon m_icon;
    DesktopNotifier m_notifier;
    bool m_present = false;
};

} // namespace posterak
