/*
 * Serves a fixed script of POP3 steps to each client on 127.0.0.1. incomingConnection wraps every
 * accepted descriptor in a QSslSocket and a Connection that starts at step 0, either at once or,
 * with implicit TLS, once the handshake is done. Each Connection splits incoming bytes into lines,
 * records them on the server and walks the script in advance(). advance() runs until a step needs
 * input, a timer or a handshake, or until a step ends the connection. All connections share the
 * script, the received lines, the first mismatch and the sent-byte counter kept on the server.
 */
#include "FakePop3Server.h"

#include <QHostAddress>
#include <QSslSocket>
#include <QTimer>

namespace posterak::test {

using namespace Qt::StringLiterals;

namespace {

// sendForever keeps writing chunks until at least this many bytes wait in the socket's queue.
constexpr qint64 FOREVER_BACKLOG = 256 * 1024;

} // namespace

// One client: plays the script from its first step.
class FakePop3Server::Connection : public QObject
{
public:
    Connection(FakePop3Server* server, QSslSocket* socket) : QObject(server), m_server(server), m_socket(socket)
    {
        m_socket->setParent(this);
        connect(m_socket, &QSslSocket::readyRead, this, &Connection::onReadyRead);
        connect(m_socket, &QSslSocket::encrypted, this, &Connection::advance);
        connect(m_socket, &QSslSocket::bytesWritten, this, &Connection::refill);
        // Once the client is gone, advance() and refill() do nothing more.
        connect(m_socket, &QSslSocket::disconnected, this, [this] { m_done = true; });
    }

    void begin() { advance(); }

private:
    void onReadyRead()
    {
        // A partial line stays in m_buffer until its newline arrives: "US" followed by "ER a\r\n"
        // yields the one line "USER a".
        m_buffer += m_socket->readAll();
        qsizetype start = 0;
        qsizetype newline;
        while ((newline = m_buffer.indexOf('\n', start)) >= 0) {
            QByteArray line = m_buffer.sliced(start, newline - start);
            if (line.endsWith('\r')) {
                line.chop(1);
            }
            start = newline + 1;
            // Every line is recorded on the server for all connections and also queued for this
            // connection's Expect and SkipTo steps.
            m_server->m_received.append(line);
            m_lines.append(line);
        }
        m_buffer.remove(0, start);
        // Called after every read, even without a complete line; an Expect step then simply
        // returns.
        advance();
    }

    void write(const QByteArray& bytes)
    {
        m_server->m_bytesSent += bytes.size();
        m_socket->write(bytes);
    }

    void refill()
    {
        if (m_forever.isEmpty() || m_done) {
            return;
        }
        // refill() runs on every bytesWritten signal, so the queue tops up as the client reads; a
        // client that stops reading leaves it at the backlog.
        while (m_socket->bytesToWrite() < FOREVER_BACKLOG) {
            write(m_forever);
        }
    }

    void advance()
    {
        // During a Delay, lines that arrive only queue in m_lines; the timer resumes the script.
        if (m_done || m_waiting) {
            return;
        }
        const QList<Step>& script = m_server->m_script;
        while (m_next < script.size()) {
            const Step& step = script[m_next];
            switch (step.type) {
            case Step::Type::Send:
                write(step.bytes);
                break;
            case Step::Type::Expect: {
                if (m_lines.isEmpty()) {
                    return;
                }
                const QByteArray line = m_lines.takeFirst();
                // Only the first mismatch across all connections is kept; the connection is then
                // aborted.
                if (line != step.bytes) {
                    if (m_server->m_mismatch.isEmpty()) {
                        m_server->m_mismatch = u"step %1: expected \"%2\", client sent \"%3\""_s.arg(m_next).arg(
                            QString::fromLatin1(step.bytes), QString::fromLatin1(line));
                    }
                    m_done = true;
                    m_socket->abort();
                    return;
                }
                break;
            }
            // Unmatched lines are discarded; if the wanted line has not come yet, m_next stays put
            // so that the next read resumes the search.
            case Step::Type::SkipTo:
                while (!m_lines.isEmpty() && m_lines.first() != step.bytes) {
                    m_lines.removeFirst();
                }
                if (m_lines.isEmpty()) {
                    return;
                }
                m_lines.removeFirst();
                break;
            case Step::Type::Delay:
                // Advanced here because the return skips the increment at the end of the loop.
                ++m_next;
                m_waiting = true;
                QTimer::singleShot(step.ms, this, [this] {
                    m_waiting = false;
                    advance();
                });
                return;
            case Step::Type::Close:
                m_done = true;
                m_socket->disconnectFromHost();
                return;
            case Step::Type::Reset:
                m_done = true;
                m_socket->abort();
                return;
            case Step::Type::Stall:
                // Ends the script without closing: the socket stays open until the client closes
                // it.
                m_done = true;
                return;
            case Step::Type::SendForever:
                // m_next is not advanced, so no step after this one is ever reached.
                m_forever = step.bytes;
                refill();
                return;
            case Step::Type::StartTls:
                // The encrypted signal calls advance(), which continues with the next step.
                ++m_next;
                m_socket->setLocalCertificate(m_server->m_certificate);
                m_socket->setPrivateKey(m_server->m_key);
                m_socket->startServerEncryption();
                return; // goes on when encrypted
            }
            ++m_next;
        }
    }

    FakePop3Server* m_server;
    QSslSocket* m_socket;
    QByteArray m_buffer;
    QList<QByteArray> m_lines;
    QByteArray m_forever;
    qsizetype m_next = 0;
    bool m_done = false;
    bool m_waiting = false;
};

FakePop3Server::FakePop3Server(QObject* parent) : QTcpServer(parent)
{
}

FakePop3Server::~FakePop3Server() = default;

bool FakePop3Server::listen()
{
    return QTcpServer::listen(QHostAddress::LocalHost, 0);
}

quint16 FakePop3Server::port() const
{
    return serverPort();
}

QString FakePop3Server::address() const
{
    return u"127.0.0.1:%1"_s.arg(port());
}

FakePop3Server& FakePop3Server::add(Step step)
{
    m_script.append(std::move(step));
    return *this;
}

FakePop3Server& FakePop3Server::send(const QByteArray& bytes)
{
    return add({Step::Type::Send, bytes});
}

FakePop3Server& FakePop3Server::expect(const QByteArray& line)
{
    return add({Step::Type::Expect, line});
}

FakePop3Server& FakePop3Server::skipTo(const QByteArray& line)
{
    return add({Step::Type::SkipTo, line});
}

FakePop3Server& FakePop3Server::delay(int ms)
{
    return add({Step::Type::Delay, {}, ms});
}

FakePop3Server& FakePop3Server::close()
{
    return add({Step::Type::Close, {}});
}

FakePop3Server& FakePop3Server::reset()
{
    return add({Step::Type::Reset, {}});
}

FakePop3Server& FakePop3Server::stall()
{
    return add({Step::Type::Stall, {}});
}

FakePop3Server& FakePop3Server::sendForever(const QByteArray& chunk)
{
    return add({Step::Type::SendForever, chunk});
}

FakePop3Server& FakePop3Server::startTls()
{
    return add({Step::Type::StartTls, {}});
}

void FakePop3Server::setImplicitTls(bool on)
{
    m_implicitTls = on;
}

QString FakePop3Server::useThrowAwayCertificate(const QString& dir, const QString& hostName)
{
    const ThrowAwayCertificate made = ThrowAwayCertificate::issued(dir, u"server"_s, hostName);
    // When no certificate could be made, this returns empty and the certificate being served stays
    // unchanged.
    if (made.isNull()) {
        return {};
    }
    useCertificate(made);
    return made.authorityFile;
}

void FakePop3Server::useCertificate(const ThrowAwayCertificate& certificate)
{
    m_certificate = certificate.certificate;
    m_key = certificate.key;
}

QList<QByteArray> FakePop3Server::received() const
{
    return m_received;
}

QString FakePop3Server::mismatch() const
{
    return m_mismatch;
}

int FakePop3Server::connectionCount() const
{
    return m_connectionCount;
}

qint64 FakePop3Server::bytesSent() const
{
    return m_bytesSent;
}

void FakePop3Server::incomingConnection(qintptr descriptor)
{
    auto* socket = new QSslSocket(this);
    // A descriptor that cannot be adopted is neither counted nor given a Connection.
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    ++m_connectionCount;
    // The Connection is a child of the server and owns the socket.
    auto* connection = new Connection(this, socket);
    if (m_implicitTls) {
        socket->setLocalCertificate(m_certificate);
        socket->setPrivateKey(m_key);
        socket->startServerEncryption(); // the script starts once encrypted
        return;
    }
    connection->begin();
}

} // namespace posterak::test
