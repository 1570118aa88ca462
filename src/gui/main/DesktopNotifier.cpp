/*
 * Shows desktop notifications through the D-Bus Notify call, with one call in flight at a time.
 * While a reply is pending, a newer request overwrites the single queued slot. Each successful
 * reply stores the id that the server returned, and that id is sent as the replaces id of the next
 * call, so each balloon replaces the previous one. When there is no bus or a call fails, the
 * request is re-emitted through unavailable() so it can be shown another way. Pictures are
 * marshalled through NotificationImageData, which the constructor registers.
 */
#include "gui/main/DesktopNotifier.h"

#include "base/common/ProjectInfo.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

namespace posterak {

// The picture of a notification as the "image-data" hint carries it: (iiibiiay) width, height, row stride,
// alpha, bits per sample, channels, RGBA bytes.
struct NotificationImageData
{
    QImage image;
};

QDBusArgument& operator<<(QDBusArgument& argument, const NotificationImageData& data)
{
    // Converting to RGBA8888 makes the fixed fields true: 4 channels of 8 bits with alpha.
    // bytesPerLine() can be larger than width × 4.
    const QImage image = data.image.convertToFormat(QImage::Format_RGBA8888);
    argument.beginStructure();
    argument << image.width() << image.height() << static_cast<int>(image.bytesPerLine()) << true << 8 << 4
             << QByteArray(reinterpret_cast<const char*>(image.constBits()), image.sizeInBytes());
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, NotificationImageData& data)
{
    int width = 0;
    int height = 0;
    int rowStride = 0;
    bool hasAlpha = false;
    int bitsPerSample = 0;
    int channels = 0;
    QByteArray bytes;
    argument.beginStructure();
    argument >> width >> height >> rowStride >> hasAlpha >> bitsPerSample >> channels >> bytes;
    argument.endStructure();
    data.image = {};
    // The fields are checked before any bytes are read. For example, a 2×2 image with stride 8
    // needs at least 16 bytes; anything else leaves a null image.
    if (width > 0 && height > 0 && rowStride >= width * 4 && channels == 4 && bitsPerSample == 8 &&
        bytes.size() >= qsizetype(rowStride) * height) {
        data.image =
            QImage(reinterpret_cast<const uchar*>(bytes.constData()), width, height, rowStride, QImage::Format_RGBA8888)
                .copy();
    }
    return argument;
}

} // namespace posterak

// Lets QVariant::fromValue carry the struct as a hint value.
Q_DECLARE_METATYPE(posterak::NotificationImageData)

namespace posterak {

using namespace Qt::StringLiterals;

namespace {

// A notification service that does not answer within this time counts as absent for this balloon.
constexpr int REPLY_TIMEOUT_MS = 5000;

} // namespace

DesktopNotifier::DesktopNotifier(const QDBusConnection& bus, QObject* parent) : QObject(parent), m_bus(bus)
{
    // Registers both operators with D-Bus for the image-data hint.
    qDBusRegisterMetaType<NotificationImageData>();
}

void DesktopNotifier::notify(const QString& title, const QString& text, qint32 timeoutMs, const QImage& image)
{
    const Request request{title, text, timeoutMs, image};
    if (m_inFlight) {
        // The id this one must replace is not known yet; only the newest waiting balloon matters.
        m_queued = request;
        return;
    }
    send(request);
}

qint32 DesktopNotifier::expireTimeout(qint32 timeoutMs)
{
    // Zero and negative values both become -1, which the notification spec leaves to the server's
    // default; 0, which would mean "never expire", is never sent.
    return timeoutMs > 0 ? timeoutMs : -1;
}

// The body may be read as markup, so &, < and > are escaped and other characters pass unchanged:
// "a<b" becomes "a&lt;b".
QString DesktopNotifier::escapeBody(const QString& text)
{
    QString escaped;
    escaped.reserve(text.size());
    for (const QChar c : text) {
        if (c == u'&') {
            escaped += u"&amp;"_s;
        } else if (c == u'<') {
            escaped += u"&lt;"_s;
        } else if (c == u'>') {
            escaped += u"&gt;"_s;
        } else {
            escaped += c;
        }
    }
    return escaped;
}

void DesktopNotifier::send(const Request& request)
{
    if (!m_bus.isConnected()) {
        Q_EMIT unavailable(request.title, request.text, request.timeoutMs);
        return;
    }
    const QString service = QLatin1StringView(SERVICE);
    QDBusMessage message = QDBusMessage::createMethodCall(service, QLatin1StringView(PATH), service, u"Notify"_s);
    QVariantMap hints;
    if (!request.image.isNull()) {
        hints.insert(u"image-data"_s, QVariant::fromValue(NotificationImageData{request.image}));
    }
    hints.insert(u"desktop-entry"_s, QString(DESKTOP_ID));
    // The arguments follow Notify's order: application name, replaces id, icon, summary, body,
    // actions, hints, expire timeout.
    message << u"POP3 Posterak"_s << m_lastId << u"posterak"_s << request.title << escapeBody(request.text)
            << QStringList() << hints << expireTimeout(request.timeoutMs);

    m_inFlight = true;
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(message, REPLY_TIMEOUT_MS), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, request](QDBusPendingCallWatcher* finished) {
        const QDBusPendingReply<quint32> reply = *finished;
        finished->deleteLater();
        // On error the id is 0 and unused, because onReply keeps the previous id.
        onReply(request, reply.isError() ? 0 : reply.value(), reply.isError());
    });
}

void DesktopNotifier::onReply(const Request& request, quint32 id, bool failed)
{
    // m_inFlight is cleared before the queued request is sent, so send() can mark a new call. A
    // failed call still lets the queued request go out.
    m_inFlight = false;
    if (failed) {
        Q_EMIT unavailable(request.title, request.text, request.timeoutMs);
    } else {
        m_lastId = id;
    }
    if (m_queued) {
        const Request next = *m_queued;
        m_queued.reset();
        send(next);
    }
}

} // namespace posterak
