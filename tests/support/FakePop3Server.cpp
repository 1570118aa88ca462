#include "FakePop3Server.h"

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QSslSocket>
#include <QTimer>

namespace posterak::test {

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 FOREVER_BACKLOG = 256 * 1024;

bool runOpenssl(const QString& dir, const QStringList& arguments)
{
    QProcess openssl;
    openssl.setWorkingDirectory(dir);
    openssl.start(u"openssl"_s, arguments);
    return openssl.waitForFinished(60000) && openssl.exitStatus() == QProcess::NormalExit && openssl.exitCode() == 0;
}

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
        connect(m_socket, &QSslSocket::disconnected, this, [this] { m_done = true; });
    }

    void begin() { advance(); }

private:
    void onReadyRead()
    {
        m_buffer += m_socket->readAll();
        qsizetype start = 0;
        qsizetype newline;
        while ((newline = m_buffer.indexOf('\n', start)) >= 0) {
            QByteArray line = m_buffer.sliced(start, newline - start);
            if (line.endsWith('\r')) {
                line.chop(1);
            }
            start = newline + 1;
            m_server->m_received.append(line);
            m_lines.append(line);
        }
        m_buffer.remove(0, start);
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
        while (m_socket->bytesToWrite() < FOREVER_BACKLOG) {
            write(m_forever);
        }
    }

    void advance()
    {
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
                m_done = true;
                return;
            case Step::Type::SendForever:
                m_forever = step.bytes;
                refill();
                return;
            case Step::Type::StartTls:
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
    const QString config = u"[req]\ndistinguished_name = dn\n[dn]\n[ca]\nbasicConstraints = critical, CA:TRUE\n"
                           u"keyUsage = critical, keyCertSign, cRLSign\n"
                           u"[leaf]\nbasicConstraints = CA:FALSE\nsubjectAltName = DNS:%1\n"
                           u"extendedKeyUsage = serverAuth\n"_s.arg(hostName);
    QFile file(QDir(dir).filePath(u"openssl.cnf"_s));
    if (!file.open(QIODevice::WriteOnly) || file.write(config.toUtf8()) < 0) {
        return {};
    }
    file.close();
    const bool made =
        runOpenssl(dir, {u"req"_s, u"-x509"_s, u"-newkey"_s, u"rsa:2048"_s, u"-nodes"_s, u"-days"_s, u"2"_s, u"-subj"_s,
                         u"/CN=Posterak test CA"_s, u"-config"_s, u"openssl.cnf"_s, u"-extensions"_s, u"ca"_s,
                         u"-keyout"_s, u"ca.key"_s, u"-out"_s, u"ca.pem"_s}) &&
        runOpenssl(dir, {u"req"_s, u"-newkey"_s, u"rsa:2048"_s, u"-nodes"_s, u"-subj"_s, u"/CN="_s + hostName,
                         u"-config"_s, u"openssl.cnf"_s, u"-keyout"_s, u"server.key"_s, u"-out"_s, u"server.csr"_s}) &&
        runOpenssl(dir, {u"x509"_s, u"-req"_s, u"-in"_s, u"server.csr"_s, u"-CA"_s, u"ca.pem"_s, u"-CAkey"_s,
                         u"ca.key"_s, u"-CAcreateserial"_s, u"-days"_s, u"2"_s, u"-extfile"_s, u"openssl.cnf"_s,
                         u"-extensions"_s, u"leaf"_s, u"-out"_s, u"server.pem"_s});
    if (!made) {
        return {};
    }
    const QList<QSslCertificate> certificates = QSslCertificate::fromPath(QDir(dir).filePath(u"server.pem"_s));
    QFile keyFile(QDir(dir).filePath(u"server.key"_s));
    if (certificates.isEmpty() || !keyFile.open(QIODevice::ReadOnly)) {
        return {};
    }
    m_certificate = certificates.first();
    m_key = QSslKey(&keyFile, QSsl::Rsa);
    return m_key.isNull() ? QString() : QDir(dir).filePath(u"ca.pem"_s);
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
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    ++m_connectionCount;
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
