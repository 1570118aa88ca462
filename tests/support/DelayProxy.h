#pragma once

#include <QObject>
#include <QString>
#include <QTcpServer>
#include <chrono>

namespace posterak::testing {

// A TCP relay on 127.0.0.1 that holds every chunk for half the round-trip time in each direction, so a
// client on loopback sees the latency of a distant server (the kernel here has no netem). Bytes keep their
// order; a close is passed on after the data before it. Timers, not polling, release the chunks.
class DelayProxy : public QObject
{
public:
    DelayProxy(quint16 targetPort, std::chrono::milliseconds roundTrip, QObject* parent = nullptr);

    // Listens on 127.0.0.1; port 0 picks a free one. False with errorString() when it cannot.
    bool listen(quint16 port = 0);
    quint16 port() const;
    QString errorString() const;
    // Every byte passed on so far, both ways.
    qint64 bytesRelayed() const;

private:
    void acceptConnections();

    QTcpServer m_server;
    quint16 m_targetPort;
    std::chrono::milliseconds m_oneWay;
    qint64 m_relayed = 0;
};

} // namespace posterak::testing
