#include "DelayProxy.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>
#include <deque>

namespace posterak::testing {

namespace {

using Clock = std::chrono::steady_clock;

// One direction of one connection: what was read from `from`, waiting for its time to reach `to`.
class DelayedStream : public QObject
{
public:
    // `relayed` refers to the proxy's counter; the stream is a child of its connection, which is a
    // child of the proxy, so the counter outlives it.
    DelayedStream(QTcpSocket* from, QTcpSocket* to, std::chrono::milliseconds delay, qint64& relayed, QObject* parent)
        : QObject(parent), m_from(from), m_to(to), m_delay(delay), m_relayed(relayed)
    {
        // Single shot because schedule() re-arms the timer for the next due time; the precise
        // timer type keeps short waits from being coarsened.
        m_timer.setSingleShot(true);
        m_timer.setTimerType(Qt::PreciseTimer);
        connect(&m_timer, &QTimer::timeout, this, &DelayedStream::release);
        connect(m_from, &QTcpSocket::readyRead, this, &DelayedStream::take);
        connect(m_from, &QTcpSocket::disconnected, this, &DelayedStream::takeClose);
    }

private:
    void take()
    {
        const QByteArray data = m_from->readAll();
        // Bytes are counted when read, not when released, so bytesRelayed() includes chunks still
        // being held.
        if (!data.isEmpty()) {
            m_relayed += data.size();
            // Every chunk gets now plus the same delay, so the deque stays sorted by due time and
            // its front is always the earliest.
            m_chunks.push_back({Clock::now() + m_delay, data});
            schedule();
        }
    }

    void takeClose()
    {
        // Draining the last bytes first gives them an earlier due time than the close.
        take();
        m_closeAt = Clock::now() + m_delay;
        m_closing = true;
        schedule();
    }

    void schedule()
    {
        // An armed timer already points at the front chunk or the close; release() reschedules
        // after it fires.
        if (m_timer.isActive()) {
            return;
        }
        Clock::time_point next;
        if (!m_chunks.empty()) {
            next = m_chunks.front().due;
        } else if (m_closing) {
            next = m_closeAt;
        } else {
            return;
        }
        // Rounded up: a chunk may leave up to a millisecond late, never early.
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(next - Clock::now());
        // An overdue item fires on the next event loop turn; for example, a due time 3.2 ms ahead
        // becomes a 4 ms wait.
        m_timer.start(std::max(wait, std::chrono::milliseconds(0)));
    }

    void release()
    {
        const Clock::time_point now = Clock::now();
        while (!m_chunks.empty() && m_chunks.front().due <= now) {
            // If the other side is already gone, the chunk is dropped but still popped from the
            // queue.
            if (m_to->state() != QAbstractSocket::UnconnectedState) {
                m_to->write(m_chunks.front().data);
            }
            m_chunks.pop_front();
        }
        // The close waits until every chunk is out and its own time has come; after disconnecting
        // there is nothing left to schedule.
        if (m_chunks.empty() && m_closing && m_closeAt <= now) {
            m_closing = false;
            m_to->disconnectFromHost();
            return;
        }
        schedule();
    }

    struct Chunk
    {
        Clock::time_point due;
        QByteArray data;
    };

    QTcpSocket* m_from;
    QTcpSocket* m_to;
    std::chrono::milliseconds m_delay;
    qint64& m_relayed;
    std::deque<Chunk> m_chunks;
    bool m_closing = false;
    Clock::time_point m_closeAt;
    QTimer m_timer;
};

// A client's connection and its connection to the target; gone once both sides have closed.
class DelayedConnection : public QObject
{
public:
    DelayedConnection(QTcpSocket* client, quint16 targetPort, std::chrono::milliseconds oneWay, qint64& relayed,
                      QObject* parent)
        : QObject(parent), m_client(client), m_target(new QTcpSocket(this))
    {
        // Reparenting makes the accepted client socket die with this object.
        m_client->setParent(this);
        for (QTcpSocket* socket : {m_client, m_target}) {
            // Nagle's algorithm would add its own delay on top of the one we model.
            socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
            connect(socket, &QTcpSocket::disconnected, this, &DelayedConnection::closedOne);
        }
        connect(m_target, &QTcpSocket::errorOccurred, this, &DelayedConnection::targetFailed);
        // Both streams use the same one-way delay, so the client sees the full round trip.
        new DelayedStream(m_client, m_target, oneWay, relayed, this);
        new DelayedStream(m_target, m_client, oneWay, relayed, this);
        m_target->connectToHost(QHostAddress::LocalHost, targetPort);
        // The option is set again once the target is connected.
        connect(m_target, &QTcpSocket::connected, this,
                [this] { m_target->setSocketOption(QAbstractSocket::LowDelayOption, 1); });
    }

private:
    void targetFailed()
    {
        // Only a target that never connected, for example one whose connection was refused, closes
        // the client here; a connected target ends through disconnected.
        if (m_target->state() != QAbstractSocket::ConnectedState) {
            m_client->disconnectFromHost();
            closedOne();
        }
    }

    void closedOne()
    {
        if (m_client->state() == QAbstractSocket::UnconnectedState &&
            m_target->state() == QAbstractSocket::UnconnectedState) {
            // deleteLater because this runs inside a signal from one of its own sockets.
            deleteLater();
        }
    }

    QTcpSocket* m_client;
    QTcpSocket* m_target;
};

} // namespace

DelayProxy::DelayProxy(quint16 targetPort, std::chrono::milliseconds roundTrip, QObject* parent)
    : QObject(parent), m_targetPort(targetPort), m_oneWay(roundTrip / 2)
{
    connect(&m_server, &QTcpServer::newConnection, this, &DelayProxy::acceptConnections);
}

bool DelayProxy::listen(quint16 port)
{
    return m_server.listen(QHostAddress::LocalHost, port);
}

quint16 DelayProxy::port() const
{
    return m_server.serverPort();
}

QString DelayProxy::errorString() const
{
    return m_server.errorString();
}

qint64 DelayProxy::bytesRelayed() const
{
    return m_relayed;
}

void DelayProxy::acceptConnections()
{
    // One newConnection signal may cover several pending clients, so all of them are drained.
    while (QTcpSocket* client = m_server.nextPendingConnection()) {
        new DelayedConnection(client, m_targetPort, m_oneWay, m_relayed, this);
    }
}

} // namespace posterak::testing
