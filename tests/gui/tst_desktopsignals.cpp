#include "base/checking/MachineState.h"
#include "base/checking/NetworkReachability.h"
#include "gui/main/LogindSleep.h"
#include "gui/main/TrayHost.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <memory>

using namespace Qt::StringLiterals;

namespace posterak {

// A StatusNotifierItem watcher on a private bus, with or without a host (a panel) registered.
class FakeWatcher : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)

public:
    bool hostRegistered() const { return host; }
    bool host = false;
};

// NetworkManager on a private bus: its State property, whose value the test sets.
class FakeNetworkManager : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.NetworkManager")
    Q_PROPERTY(uint State READ state)

public:
    uint state() const { return nmState; }
    uint nmState = 70; // NM_STATE_CONNECTED_GLOBAL
};

// The desktop's signals the program follows: logind's sleep and wake and NetworkManager's state on the system bus,
// a tray that appears after the program. Each on a private bus, with the services played by the test.
class TstDesktopSignals : public QObject
{
    Q_OBJECT

private:
    QProcess m_daemon;
    QString m_address;
    int m_connections = 0;

    struct Bus
    {
        Bus(const QDBusConnection& serviceBus, const QDBusConnection& otherBus, const QDBusConnection& clientBus)
            : service(serviceBus), other(otherBus), client(clientBus)
        {
        }
        // A connection left open would keep its names for the next test.
        ~Bus()
        {
            for (const QDBusConnection& connection : {service, other, client}) {
                QDBusConnection::disconnectFromBus(connection.name());
            }
        }

        QDBusConnection service;
        QDBusConnection other; // someone else on the bus
        QDBusConnection client;
    };

    std::unique_ptr<Bus> connectBus()
    {
        const QString number = QString::number(++m_connections);
        return std::make_unique<Bus>(QDBusConnection::connectToBus(m_address, u"service"_s + number),
                                     QDBusConnection::connectToBus(m_address, u"other"_s + number),
                                     QDBusConnection::connectToBus(m_address, u"client"_s + number));
    }

    static bool sendStateChanged(QDBusConnection& from, uint nmState)
    {
        QDBusMessage signal =
            QDBusMessage::createSignal(QLatin1StringView(NetworkReachability::PATH),
                                       QLatin1StringView(NetworkReachability::INTERFACE), u"StateChanged"_s);
        signal << nmState;
        return from.send(signal);
    }

    static bool sendPrepareForSleep(QDBusConnection& from, bool start)
    {
        QDBusMessage signal = QDBusMessage::createSignal(
            QLatin1StringView(LogindSleep::PATH), QLatin1StringView(LogindSleep::INTERFACE), u"PrepareForSleep"_s);
        signal << start;
        return from.send(signal);
    }

private Q_SLOTS:
    void initTestCase()
    {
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

    void sleepAndWakeFromLogind()
    {
        auto bus = connectBus();
        QVERIFY(bus->service.registerService(QLatin1StringView(LogindSleep::SERVICE)));
        MachineState state;
        LogindSleep sleep(bus->client, state);
        QVERIFY(sleep.start());
        QSignalSpy asleep(&state, &MachineState::goingToSleep);
        QSignalSpy awake(&state, &MachineState::wokeUp);

        // Only logind speaks for the machine: the same signal from anyone else changes nothing.
        QVERIFY(sendPrepareForSleep(bus->other, true));
        QVERIFY(sendPrepareForSleep(bus->service, true));
        QTRY_COMPARE(asleep.size(), 1);
        QVERIFY(state.isAsleep());
        QVERIFY(sendPrepareForSleep(bus->other, false));
        QVERIFY(sendPrepareForSleep(bus->service, false));
        QTRY_COMPARE(awake.size(), 1);
        QVERIFY(!state.isAsleep());
        QCOMPARE(asleep.size(), 1);
    }

    void noBusNoSleep()
    {
        MachineState state;
        LogindSleep sleep(QDBusConnection(u"never connected"_s), state);
        QVERIFY(!sleep.start());
        QVERIFY(!state.isAsleep());
    }

    // NetworkManager's states, as NMState numbers: only "disconnected" and "disconnecting" mean no network.
    void offlineStates_data()
    {
        QTest::addColumn<uint>("nmState");
        QTest::addColumn<bool>("offline");
        QTest::newRow("unknown") << 0U << false;
        QTest::newRow("asleep") << 10U << false;
        QTest::newRow("disconnected") << 20U << true;
        QTest::newRow("disconnecting") << 30U << true;
        QTest::newRow("connecting") << 40U << false;
        QTest::newRow("local network only") << 50U << false;
        QTest::newRow("site") << 60U << false;
        QTest::newRow("global") << 70U << false;
    }

    void offlineStates()
    {
        QFETCH(uint, nmState);
        QFETCH(bool, offline);
        QCOMPARE(NetworkReachability::isOffline(nmState), offline);
    }

    // The state at the start comes from the property, every change after it from the signal.
    void networkFromNetworkManager()
    {
        auto bus = connectBus();
        FakeNetworkManager manager;
        manager.nmState = 20;
        QVERIFY(bus->service.registerObject(QLatin1StringView(NetworkReachability::PATH), &manager,
                                            QDBusConnection::ExportAllProperties));
        QVERIFY(bus->service.registerService(QLatin1StringView(NetworkReachability::SERVICE)));
        MachineState state;
        NetworkReachability reachability(bus->client, state);
        QVERIFY(reachability.start());
        QTRY_VERIFY(!state.isOnline());

        QSignalSpy changed(&state, &MachineState::onlineChanged);
        // Only NetworkManager speaks for the network.
        QVERIFY(sendStateChanged(bus->other, 70));
        QVERIFY(sendStateChanged(bus->service, 70));
        QTRY_COMPARE(changed.size(), 1);
        QVERIFY(state.isOnline());
        QVERIFY(sendStateChanged(bus->service, 30));
        QTRY_VERIFY(!state.isOnline());
    }

    // Without NetworkManager the machine stays online: the rounds run as they always did.
    void noNetworkManagerStaysOnline()
    {
        auto bus = connectBus();
        MachineState state;
        NetworkReachability reachability(bus->client, state);
        QVERIFY(reachability.start());
        QTest::qWait(200);
        QVERIFY(state.isOnline());

        NetworkReachability unreachable(QDBusConnection(u"never connected"_s), state);
        QVERIFY(!unreachable.start());
    }

    void trayAppearsLate()
    {
        auto bus = connectBus();
        TrayHost host(bus->client);
        QSignalSpy appeared(&host, &TrayHost::appeared);
        host.watch();
        QVERIFY(!host.isPresent());

        // The watcher comes first; a panel registering with it is what makes a tray.
        FakeWatcher watcher;
        QVERIFY(bus->service.registerObject(QLatin1StringView(TrayHost::WATCHER_PATH), &watcher,
                                            QDBusConnection::ExportAllProperties));
        QVERIFY(bus->service.registerService(QLatin1StringView(TrayHost::WATCHER_SERVICE)));
        QTest::qWait(TrayHost::POLL_MS + 200);
        QCOMPARE(appeared.size(), 0);
        QVERIFY(!host.isPresent());

        watcher.host = true;
        QTRY_COMPARE_WITH_TIMEOUT(appeared.size(), 1, 3 * TrayHost::POLL_MS);
        QVERIFY(host.isPresent());

        // Seen once, the tray is the program's: the watcher going away later is Qt's to handle.
        QVERIFY(bus->service.unregisterService(QLatin1StringView(TrayHost::WATCHER_SERVICE)));
        QTest::qWait(TrayHost::POLL_MS + 200);
        QCOMPARE(appeared.size(), 1);
        QVERIFY(host.isPresent());
    }

    void trayAlreadyThere()
    {
        auto bus = connectBus();
        FakeWatcher watcher;
        watcher.host = true;
        QVERIFY(bus->service.registerObject(QLatin1StringView(TrayHost::WATCHER_PATH), &watcher,
                                            QDBusConnection::ExportAllProperties));
        QVERIFY(bus->service.registerService(QLatin1StringView(TrayHost::WATCHER_SERVICE)));
        TrayHost host(bus->client);
        QSignalSpy appeared(&host, &TrayHost::appeared);
        host.watch();
        QTRY_COMPARE(appeared.size(), 1);
        QVERIFY(host.isPresent());
    }
};

} // namespace posterak

QTEST_MAIN(posterak::TstDesktopSignals)
#include "tst_desktopsignals.moc"
