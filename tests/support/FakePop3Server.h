#pragma once

#include "ThrowAwayCertificate.h"

#include <QByteArray>
#include <QList>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>
#include <QStringList>
#include <QTcpServer>

class QSslSocket;

namespace posterak::test {

// A POP3 server for the faults a real server will not produce. It listens on 127.0.0.1 and plays a
// script to every client that connects: send bytes, expect an exact line from the client, wait, close,
// reset, stall, send without end, switch to TLS. Every line a client sends is recorded; the first line
// that differs from the script's expectation is kept in mismatch() and ends that connection.
//
//     FakePop3Server server;
//     server.send("+OK ready\r\n").expect("CAPA").send("-ERR\r\n").close();
//     QVERIFY(server.listen());
class FakePop3Server : public QTcpServer
{
    Q_OBJECT
public:
    explicit FakePop3Server(QObject* parent = nullptr);
    ~FakePop3Server() override;

    bool listen();
    quint16 port() const;
    QString address() const; // "127.0.0.1:port", the form an account's server field takes

    FakePop3Server& send(const QByteArray& bytes);
    FakePop3Server& expect(const QByteArray& line); // without CR LF
    FakePop3Server& skipTo(const QByteArray& line); // lines before this one are taken without a check
    FakePop3Server& delay(int ms);
    FakePop3Server& close(); // after the written bytes are out
    FakePop3Server& reset(); // at once, unsent bytes dropped
    FakePop3Server& stall(); // nothing more; the connection stays open
    FakePop3Server& sendForever(const QByteArray& chunk);
    FakePop3Server& startTls(); // TLS handshake as the server, then the script goes on

    // TLS from the first byte instead of plain.
    void setImplicitTls(bool on);
    // Makes a throw-away authority and a certificate for hostName with openssl in dir, and serves it.
    // Returns the authority's file (for SessionOptions::caFile), or empty when openssl failed.
    QString useThrowAwayCertificate(const QString& dir, const QString& hostName);
    // Serves this certificate from now on.
    void useCertificate(const ThrowAwayCertificate& certificate);

    QList<QByteArray> received() const; // every line clients sent, in order, without CR LF
    QString mismatch() const;
    int connectionCount() const;
    qint64 bytesSent() const;

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    struct Step
    {
        enum class Type {
            Send,
            Expect,
            SkipTo,
            Delay,
            Close,
            Reset,
            Stall,
            SendForever,
            StartTls,
        };
        Type type;
        QByteArray bytes;
        int ms = 0;
    };
    class Connection;

    FakePop3Server& add(Step step);

    QList<Step> m_script;
    QList<QByteArray> m_received;
    QString m_mismatch;
    int m_connectionCount = 0;
    qint64 m_bytesSent = 0;
    bool m_implicitTls = false;
    QSslCertificate m_certificate;
    QSslKey m_key;
};

} // namespace posterak::test
