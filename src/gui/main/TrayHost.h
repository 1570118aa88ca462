#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QTimer>

namespace posterak {

// Whether the desktop has a tray, watched until one appears.
//
// Qt asks the session bus once, the first time anything touches the tray, whether a StatusNotifierItem host runs,
// and keeps that answer for the life of the process: a program started before the desktop's panel would never
// show its icon there. So nothing may touch Qt's tray before this class has seen a host: a StatusNotifierWatcher
// with a host registered (org.kde.StatusNotifierWatcher on the session bus), or on X11 an owner of the XEmbed
// tray selection _NET_SYSTEM_TRAY_S<screen> (freedesktop System Tray Protocol). Creating the icon is the
// caller's, on appeared().
class TrayHost : public QObject
{
    Q_OBJECT
public:
    static constexpr auto WATCHER_SERVICE = "org.kde.StatusNotifierWatcher";
    static constexpr auto WATCHER_PATH = "/StatusNotifierWatcher";
    static constexpr int POLL_MS = 1000;

    explicit TrayHost(const QDBusConnection& sessionBus, QObject* parent = nullptr);

    // Whether a host has been seen (an XEmbed tray is asked now; a StatusNotifierItem host by the watch).
    bool isPresent();
    // Watches until a host appears, never waiting for the bus; appeared() then comes once.
    void watch();

Q_SIGNALS:
    void appeared();

private:
    bool statusNotifierHostRegistered() const;
    void askStatusNotifierHost();
    static bool xembedTrayOwned();
    void poll();
    void found();

    QDBusConnection m_bus;
    QTimer m_poll;
    bool m_seen = false;
    bool m_asking = false;
};

} // namespace posterak
