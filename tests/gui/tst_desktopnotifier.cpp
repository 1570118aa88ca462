/*
 * Tests DesktopNotifier against a fake notification service on a private dbus-daemon, which is
 * started once for the whole test case. Each test opens a new pair of named connections: one
 * exports the fake and, if asked, owns the service name; the other is handed to the notifier.
 * Calls therefore cross a real bus, and the fake records their arguments. The tests cover the
 * fields sent, escaping of markup, how time-outs are mapped, replacing by the returned id, merging
 * balloons asked for before the first reply, and the unavailable signal when nothing answers.
 */
#include "gui/main/DesktopNotifier.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <memory>

using namespace Qt::StringLiterals;

namespace posterak {

// A notification service on a private bus that records what it is asked to show.
class FakeNotifications : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    // One recorded Notify call, including the id that was returned for it.
    struct Call
    {
        QString appName;
        uint replacesId = 0;
        QString summary;
        QString body;
        QVariantMap hints;
        int expireTimeout = 0;
        uint id = 0;
    };
    QList<Call> calls;

public Q_SLOTS:
    // The argument order matches the D-Bus Notify method, so exporting all slots makes this slot
    // the method itself.
    uint Notify(const QString& appName, uint replacesId, const QString& appIcon, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap& hints, int expireTimeout)
    {
        Q_UNUSED(appIcon);
        Q_UNUSED(actions);
        // A replacing call keeps its id; otherwise ids count from 41 by the number of calls so
        // far. For example, the first call gets 41, and a later call with replacesId 41 returns 41
        // again.
        const uint id = replacesId != 0 ? replacesId : uint(41 + calls.size());
        calls.append({appName, replacesId, summary, body, hints, expireTimeout, id});
        return id;
    }
};

class TstDesktopNotifier : public QObject
{
    Q_OBJECT

private:
    QProcess m_daemon;
    QString m_address;
    // Counts connection pairs so each pair has new names; connectToBus with a name already in use
    // would return that earlier connection.
    int m_connections = 0;

    // One test's pair of connections and the fake exported on them.
    struct Bus
    {
        Bus(const QDBusConnection& serviceBus, const QDBusConnection& clientBus)
            : service(serviceBus), client(clientBus)
        {
        }
        // Each test gets its own connections; one left open would keep the service's name for itself.
        ~Bus()
        {
            QDBusConnection::disconnectFromBus(service.name());
            QDBusConnection::disconnectFromBus(client.name());
        }

        QDBusConnection service;
        QDBusConnection client;
        FakeNotifications fake;
    };

    // With withService false, the service name stays unowned, so the notifier finds nothing to
    // call.
    std::unique_ptr<Bus> connectBus(bool withService)
    {
        const QString number = QString::number(++m_connections);
        auto bus = std::make_unique<Bus>(QDBusConnection::connectToBus(m_address, u"service"_s + number),
                                         QDBusConnection::connectToBus(m_address, u"client"_s + number));
        if (withService) {
            bus->service.registerObject(QLatin1StringView(DesktopNotifier::PATH), &bus->fake,
                                        QDBusConnection::ExportAllSlots);
            bus->service.registerService(QLatin1StringView(DesktopNotifier::SERVICE));
        }
        return bus;
    }

    // Reads the image-data hint as a structure of width, height, row stride, alpha flag, bits per
    // sample, channels and bytes, in that order.
    static QImage imageFromHint(const QVariant& hint)
    {
        const QDBusArgument argument = hint.value<QDBusArgument>();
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
        // Only 8-bit RGBA with enough bytes is accepted. For example, a 16×8 image with a stride
        // of 64 needs at least 512 bytes; anything else gives a null image that fails the compare.
        if (!hasAlpha || bitsPerSample != 8 || channels != 4 || bytes.size() < qsizetype(rowStride) * height) {
            return {};
        }
        // copy() detaches the image from the local byte array it wraps.
        return QImage(reinterpret_cast<const uchar*>(bytes.constData()), width, height, rowStride,
                      QImage::Format_RGBA8888)
            .copy();
    }

private Q_SLOTS:
    void initTestCase()
    {
        // --print-address=1 writes the bus address to standard output, and --nofork keeps the
        // daemon as this process so cleanupTestCase can end it.
        m_daemon.start(u"dbus-daemon"_s, {u"--session"_s, u"--nofork"_s, u"--print-address=1"_s});
        QVERIFY(m_daemon.waitForStarted());
        QTRY_VERIFY(m_daemon.canReadLine());
        m_address = QString::fromUtf8(m_daemon.readLine().trimmed());
        QVERIFY(!m_address.isEmpty());
    }

    void cleanupTestCase()
    {
        m_daemon.terminate();
        m_daemon.waitForFinished();
    }

    void sendsBalloonAsNotification_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint32>("timeout");
        QTest::addColumn<QString>("body");
        QTest::addColumn<int>("expireTimeout");
        QTest::newRow("plain, time from the settings")
            << u"Pošta: 2\nCelkem: 2"_s << 5000 << u"Pošta: 2\nCelkem: 2"_s << 5000;
        QTest::newRow("markup characters stay text")
            << u"<b>Já & ty</b>"_s << 1000 << u"&lt;b&gt;Já &amp; ty&lt;/b&gt;"_s << 1000;
        // Zero and negative times both become -1, the desktop's own time, and never 0, which would
        // keep the notification until dismissed.
        QTest::newRow("time 0: the desktop's own time, never forever") << u"x"_s << 0 << u"x"_s << -1;
        QTest::newRow("negative time") << u"x"_s << -5 << u"x"_s << -1;
    }

    void sendsBalloonAsNotification()
    {
        QFETCH(QString, text);
        QFETCH(qint32, timeout);
        QFETCH(QString, body);
        QFETCH(int, expireTimeout);
        const auto bus = connectBus(true);
        DesktopNotifier notifier(bus->client);
        QImage envelope(16, 8, QImage::Format_RGBA8888);
        envelope.fill(QColor(255, 200, 0));

        notifier.notify(u"Nová zpráva"_s, text, timeout, envelope);

        QTRY_COMPARE(bus->fake.calls.size(), 1);
        const FakeNotifications::Call& call = bus->fake.calls.constFirst();
        QCOMPARE(call.appName, u"POP3 Posterak"_s);
        QCOMPARE(call.replacesId, 0u);
        QCOMPARE(call.summary, u"Nová zpráva"_s);
        QCOMPARE(call.body, body);
        QCOMPARE(call.expireTimeout, expireTimeout);
        QCOMPARE(imageFromHint(call.hints.value(u"image-data"_s)), envelope);
    }

    void resendReplacesTheSameNotification()
    {
        const auto bus = connectBus(true);
        DesktopNotifier notifier(bus->client);
        notifier.notify(u"Nová zpráva"_s, u"a"_s, 0, {});
        QTRY_COMPARE(bus->fake.calls.size(), 1);
        // Gives the reply carrying the id time to reach the notifier, so the second balloon
        // replaces the first instead of waiting for the id.
        QTest::qWait(50);

        notifier.notify(u"Nová zpráva"_s, u"a"_s, 0, {});

        QTRY_COMPARE(bus->fake.calls.size(), 2);
        QCOMPARE(bus->fake.calls.at(1).replacesId, bus->fake.calls.at(0).id);
    }

    // Balloons asked for before the service answered wait for the id, so none pops up beside the first.
    void balloonsBeforeTheReplyWait()
    {
        const auto bus = connectBus(true);
        DesktopNotifier notifier(bus->client);

        notifier.notify(u"Nová zpráva"_s, u"první"_s, 0, {});
        notifier.notify(u"Nová zpráva"_s, u"druhá"_s, 0, {});
        notifier.notify(u"Nová zpráva"_s, u"třetí"_s, 0, {});

        // Of three balloons sent before any reply, only the first and the last reach the service.
        // The second is dropped, and the last replaces the first by its id.
        QTRY_COMPARE(bus->fake.calls.size(), 2);
        QTest::qWait(100);
        QCOMPARE(bus->fake.calls.size(), 2);
        QCOMPARE(bus->fake.calls.at(1).body, u"třetí"_s);
        QCOMPARE(bus->fake.calls.at(1).replacesId, bus->fake.calls.at(0).id);
    }

    void noServiceFallsBack_data()
    {
        QTest::addColumn<bool>("connected");
        QTest::newRow("bus without a notification service") << true;
        QTest::newRow("no bus") << false;
    }

    void noServiceFallsBack()
    {
        QFETCH(bool, connected);
        const auto bus = connectBus(false);
        // In the no-bus case the connection points at a socket path that does not exist, so it
        // cannot connect.
        const QDBusConnection client =
            connected ? bus->client : QDBusConnection::connectToBus(u"unix:path=/nonexistent/bus"_s, u"none"_s);
        DesktopNotifier notifier(client);
        QSignalSpy unavailable(&notifier, &DesktopNotifier::unavailable);

        notifier.notify(u"Nová zpráva"_s, u"Celkem: 1"_s, 3000, {});

        // The signal passes on the title, text and time, so the caller can show the balloon
        // another way.
        QTRY_COMPARE(unavailable.size(), 1);
        QCOMPARE(unavailable.at(0).at(0).toString(), u"Nová zpráva"_s);
        QCOMPARE(unavailable.at(0).at(1).toString(), u"Celkem: 1"_s);
        QCOMPARE(unavailable.at(0).at(2).toInt(), 3000);
    }
};

} // namespace posterak

QTEST_MAIN(posterak::TstDesktopNotifier)
#include "tst_desktopnotifier.moc"
