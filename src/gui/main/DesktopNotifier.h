#pragma once

#include <QDBusConnection>
#include <QImage>
#include <QObject>
#include <QString>
#include <optional>

namespace posterak {

// The balloon as a desktop notification (org.freedesktop.Notifications over D-Bus). Each notification
// replaces the one shown before it, so sending the same balloon again never stacks a second popup.
// Calls never wait for the bus: the reply arrives later, and a balloon asked for meanwhile goes out
// once the id it must replace is known. Where no notification service answers, unavailable() asks the
// caller to show the balloon its own way.
class DesktopNotifier : public QObject
{
    Q_OBJECT
public:
    static constexpr auto SERVICE = "org.freedesktop.Notifications";
    static constexpr auto PATH = "/org/freedesktop/Notifications";

    explicit DesktopNotifier(const QDBusConnection& bus, QObject* parent = nullptr);

    // timeoutMs 0 or below leaves the time to the notification service (see expireTimeout()).
    void notify(const QString& title, const QString& text, qint32 timeoutMs, const QImage& image);

    // The notification time the service is asked for: a positive time as it is; otherwise -1, the service's
    // own default, since the balloon time 0 means the shortest time the desktop allows, never "stay forever"
    // (which 0 means to a notification service).
    static qint32 expireTimeout(qint32 timeoutMs);
    // The body as plain text: services that understand markup would otherwise read <, > and & as tags.
    static QString escapeBody(const QString& text);

Q_SIGNALS:
    void unavailable(const QString& title, const QString& text, qint32 timeoutMs);

private:
    struct Request
    {
        QString title;
        QString text;
        qint32 timeoutMs = 0;
        QImage image;
    };

    void send(const Request& request);
    void onReply(const Request& request, quint32 id, bool failed);

    QDBusConnection m_bus;
    quint32 m_lastId = 0;
    bool m_inFlight = false;
    std::optional<Request> m_queued;
};

} // namespace posterak
