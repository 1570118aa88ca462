// The delay proxy that the benchmarks trust to model a distant server.
#include "DelayProxy.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using posterak::testing::DelayProxy;

// Each test talks through a DelayProxy to a local echo server in m_target, which init() sets up
// again before every test function.
class TestDelayProxy : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void echoKeepsBytesInOrder_data();
    void echoKeepsBytesInOrder();
    void roundTripTakesTheDelay();
    void closeFollowsTheData();
    void targetNotListening();

private:
    QByteArray readUntil(QTcpSocket& socket, qsizetype size);

    QTcpServer m_target;
    QList<QTcpSocket*> m_accepted;
};

void TestDelayProxy::init()
{
    // Closing the server and deleting the last test's sockets leaves no connection or port over
    // from an earlier test.
    m_target.close();
    qDeleteAll(m_accepted);
    m_accepted.clear();
    QVERIFY(m_target.listen(QHostAddress::LocalHost));
    // An echo server: every byte comes back as it came.
    disconnect(&m_target, nullptr, this, nullptr);
    connect(&m_target, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = m_target.nextPendingConnection()) {
            m_accepted.append(socket);
            // The socket is the context object, so the echo handler goes away with the socket.
            connect(socket, &QTcpSocket::readyRead, socket, [socket] { socket->write(socket->readAll()); });
        }
    });
}

// Polls for up to 10 seconds until size bytes have arrived, and returns whatever arrived, possibly
// fewer, so the caller's size comparison shows the shortfall.
QByteArray TestDelayProxy::readUntil(QTcpSocket& socket, qsizetype size)
{
    QByteArray received;
    QElapsedTimer clock;
    clock.start();
    while (received.size() < size && clock.elapsed() < 10000) {
        // The proxy lives on this thread: let the event loop run rather than block in a wait.
        QTest::qWait(5);
        received += socket.readAll();
    }
    return received;
}

void TestDelayProxy::echoKeepsBytesInOrder_data()
{
    QTest::addColumn<int>("chunks");
    QTest::addColumn<int>("chunkSize");
    QTest::addColumn<int>("roundTripMs");

    QTest::newRow("many small chunks, no delay") << 500 << 7 << 0;
    QTest::newRow("many small chunks, delayed") << 200 << 13 << 20;
    // This row sends 8 × 300000 = 2,400,000 bytes, so each chunk spans many reads and must be
    // relayed whole and in order.
    QTest::newRow("large chunks, delayed") << 8 << 300000 << 20;
}

void TestDelayProxy::echoKeepsBytesInOrder()
{
    QFETCH(int, chunks);
    QFETCH(int, chunkSize);
    QFETCH(int, roundTripMs);

    DelayProxy proxy(m_target.serverPort(), std::chrono::milliseconds(roundTripMs));
    QVERIFY(proxy.listen());
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, proxy.port());
    QTRY_COMPARE_WITH_TIMEOUT(client.state(), QAbstractSocket::ConnectedState, 5000);

    QByteArray sent;
    for (int i = 0; i < chunks; ++i) {
        QByteArray chunk(chunkSize, char('a' + i % 26));
        // The filler letter repeats every 26 chunks, so the first byte also carries the index mod
        // 251; two swapped chunks then differ in the compared bytes.
        chunk[0] = char(i % 251);
        sent += chunk;
        client.write(chunk);
        // Let the event loop run between writes so the proxy sees separate chunks.
        QCoreApplication::processEvents();
    }
    const QByteArray received = readUntil(client, sent.size());
    // Comparing sizes first gives a readable failure before the full content check.
    QCOMPARE(received.size(), sent.size());
    QVERIFY(received == sent);
}

void TestDelayProxy::roundTripTakesTheDelay()
{
    DelayProxy proxy(m_target.serverPort(), 200ms);
    QVERIFY(proxy.listen());
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, proxy.port());
    QTRY_COMPARE_WITH_TIMEOUT(client.state(), QAbstractSocket::ConnectedState, 5000);

    QElapsedTimer clock;
    clock.start();
    client.write("NOOP\r\n");
    // 6 is the length of "NOOP\r\n"; the echo must come back byte for byte.
    QCOMPARE(readUntil(client, 6), QByteArray("NOOP\r\n"));
    // A chunk is never released early: 100 ms out and 100 ms back at the least.
    QVERIFY2(clock.elapsed() >= 200, qPrintable(QString::number(clock.elapsed())));
}

void TestDelayProxy::closeFollowsTheData()
{
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    // The target writes one line and closes at once; the proxy must deliver the line to the client
    // before it passes on the close.
    connect(&server, &QTcpServer::newConnection, this, [&server] {
        QTcpSocket* socket = server.nextPendingConnection();
        socket->write("+OK Logging out.\r\n");
        socket->disconnectFromHost();
    });
    DelayProxy proxy(server.serverPort(), 50ms);
    QVERIFY(proxy.listen());
    QTcpSocket client;
    QSignalSpy closed(&client, &QTcpSocket::disconnected);
    client.connectToHost(QHostAddress::LocalHost, proxy.port());
    QTRY_COMPARE_WITH_TIMEOUT(closed.size(), 1, 5000);
    // This read happens after the client saw the disconnect, so the test fails if the close was
    // relayed ahead of the data.
    QCOMPARE(client.readAll(), QByteArray("+OK Logging out.\r\n"));
}

void TestDelayProxy::targetNotListening()
{
    // Closing the echo server leaves a port with no listener, so the proxy's connection to the
    // target is refused.
    const quint16 port = m_target.serverPort();
    m_target.close();
    DelayProxy proxy(port, 20ms);
    QVERIFY(proxy.listen());
    QTcpSocket client;
    QSignalSpy closed(&client, &QTcpSocket::disconnected);
    client.connectToHost(QHostAddress::LocalHost, proxy.port());
    // The proxy has to close the client's connection once it cannot reach the target.
    QTRY_COMPARE_WITH_TIMEOUT(closed.size(), 1, 5000);
}

// A QCoreApplication is enough here, because the tests need sockets and no display.
QTEST_GUILESS_MAIN(TestDelayProxy)
#include "tst_delayproxy.moc"
