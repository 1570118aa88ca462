#pragma once

#include <QImage>
#include <QObject>
#include <QString>

namespace posterak {

class DesktopNotifier;
class TrayHost;

// What the desktop offers around the tray icon, where desktops differ: whether it has a tray yet, and how a
// balloon reaches the user. On Linux the tray may come up after the program (a StatusNotifierItem host or an
// XEmbed tray, watched by TrayHost) and a balloon is a desktop notification over D-Bus; on Windows the taskbar's
// notification area is always there and a balloon is the tray icon's own (Shell_NotifyIcon), so every balloon
// is handed back through balloonForTray().
class TrayDesktop : public QObject
{
    Q_OBJECT
public:
    explicit TrayDesktop(QObject* parent = nullptr);

    // Whether a tray has been seen; before that, asked of the desktop anew at each call.
    bool isTrayPresent();
    // Watches until a tray appears, never waiting for the desktop; trayAppeared() then comes once (at once when
    // it is there already).
    void watch();
    // timeoutMs 0 or below leaves the time to the desktop.
    void notify(const QString& title, const QString& text, qint32 timeoutMs, const QImage& image);

Q_SIGNALS:
    void trayAppeared();
    // The balloon is the tray icon's to show (Qt's tray message): the desktop has no notification of its own
    // for it.
    void balloonForTray(const QString& title, const QString& text, qint32 timeoutMs);

private:
    // Linux only; none on Windows.
    TrayHost* m_host = nullptr;
    DesktopNotifier* m_notifier = nullptr;
};

} // namespace posterak
