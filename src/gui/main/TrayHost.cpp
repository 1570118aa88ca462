#include "gui/main/TrayHost.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QSystemTrayIcon>

#ifdef POSTERAK_HAVE_XCB
#include <QByteArray>
#include <QtGui/qguiapplication_platform.h>
#include <cstdlib>
#include <xcb/xcb.h>
#endif

namespace posterak {

using namespace Qt::StringLiterals;

namespace {

// A bus that does not answer must not hold the window: each question waits this long at most.
constexpr int BUS_TIMEOUT_MS = 500;

} // namespace

TrayHost::TrayHost(const QDBusConnection& sessionBus, QObject* parent) : QObject(parent), m_bus(sessionBus)
{
    m_poll.setInterval(POLL_MS);
    connect(&m_poll, &QTimer::timeout, this, &TrayHost::poll);
}

bool TrayHost::isPresent()
{
    if (m_seen) {
        return true;
    }
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
    // The StatusNotifierItem host is asked by poll(), without waiting for the bus.
    m_seen = xembedTrayOwned();
#else
    m_seen = QSystemTrayIcon::isSystemTrayAvailable();
#endif
    return m_seen;
}

void TrayHost::watch()
{
    // Once, at the start, the answer is waited for: a program started hidden must know at once whether it can
    // hide in a tray.
    if (isPresent() || statusNotifierHostRegistered()) {
        m_seen = true;
        Q_EMIT appeared();
        return;
    }
    // The watcher's arrival is told at once; its host and the XEmbed selection are seen by the poll.
    auto* watcher = new QDBusServiceWatcher(QLatin1StringView(WATCHER_SERVICE), m_bus,
                                            QDBusServiceWatcher::WatchForRegistration, this);
    connect(watcher, &QDBusServiceWatcher::serviceRegistered, this, &TrayHost::poll);
    m_poll.start();
    poll();
}

void TrayHost::poll()
{
    if (isPresent()) {
        found();
        return;
    }
    askStatusNotifierHost();
}

void TrayHost::found()
{
    if (!m_poll.isActive()) {
        return;
    }
    m_seen = true;
    m_poll.stop();
    for (QDBusServiceWatcher* watcher : findChildren<QDBusServiceWatcher*>()) {
        watcher->deleteLater();
    }
    Q_EMIT appeared();
}

namespace {

QDBusMessage hostRegisteredQuestion()
{
    QDBusMessage get = QDBusMessage::createMethodCall(QLatin1StringView(TrayHost::WATCHER_SERVICE),
                                                      QLatin1StringView(TrayHost::WATCHER_PATH),
                                                      u"org.freedesktop.DBus.Properties"_s, u"Get"_s);
    get << QLatin1StringView(TrayHost::WATCHER_SERVICE) << u"IsStatusNotifierHostRegistered"_s;
    return get;
}

bool saysRegistered(const QDBusMessage& answer)
{
    return answer.type() == QDBusMessage::ReplyMessage && !answer.arguments().isEmpty() &&
           answer.arguments().constFirst().value<QDBusVariant>().variant().toBool();
}

} // namespace

bool TrayHost::statusNotifierHostRegistered() const
{
    return m_bus.isConnected() && saysRegistered(m_bus.call(hostRegisteredQuestion(), QDBus::Block, BUS_TIMEOUT_MS));
}

void TrayHost::askStatusNotifierHost()
{
    if (!m_bus.isConnected() || m_asking) {
        return;
    }
    m_asking = true;
    auto* reply = new QDBusPendingCallWatcher(m_bus.asyncCall(hostRegisteredQuestion(), BUS_TIMEOUT_MS), this);
    connect(reply, &QDBusPendingCallWatcher::finished, this, [this, reply] {
        reply->deleteLater();
        m_asking = false;
        if (saysRegistered(reply->reply())) {
            found();
        }
    });
}

bool TrayHost::xembedTrayOwned()
{
#ifdef POSTERAK_HAVE_XCB
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (x11 == nullptr || x11->connection() == nullptr) {
        return false;
    }
    xcb_connection_t* connection = x11->connection();
    // The tray of the screen Qt opened: DISPLAY names it (":0.1" is screen 1).
    char* host = nullptr;
    int displayNumber = 0;
    int screen = 0;
    if (xcb_parse_display(nullptr, &host, &displayNumber, &screen) == 0) {
        screen = 0;
    }
    std::free(host);
    const QByteArray name = "_NET_SYSTEM_TRAY_S" + QByteArray::number(screen);
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, uint16_t(name.size()), name.constData()), nullptr);
    if (atom == nullptr) {
        return false;
    }
    xcb_get_selection_owner_reply_t* owner =
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom->atom), nullptr);
    const bool owned = owner != nullptr && owner->owner != XCB_NONE;
    std::free(owner);
    std::free(atom);
    return owned;
#else
    return false;
#endif
}

} // namespace posterak
