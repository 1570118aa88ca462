#include "base/pop3/CertificateProbe.h"

#include "base/pop3/Pop3Connection.h"
#include "base/pop3/ServerAddress.h"

namespace posterak::pop3 {

CertificateProbe::CertificateProbe(const SessionOptions& options, QObject* parent) : QObject(parent), m_options(options)
{
}

CertificateProbe::~CertificateProbe()
{
    stop();
}

void CertificateProbe::setCapabilityCache(std::shared_ptr<CapabilityCache> cache)
{
    m_cache = std::move(cache);
}

bool CertificateProbe::isBusy() const
{
    return m_busy;
}

void CertificateProbe::start(const QString& server)
{
    stop();
    m_busy = true;
    const quint64 current = ++m_generation;
    const Result<ServerAddress> address = ServerAddress::parse(server);
    if (!address.ok()) {
        const Error error = address.error();
        QMetaObject::invokeMethod(
            this,
            [this, error, current] {
                if (m_generation == current) {
                    end(error);
                }
            },
            Qt::QueuedConnection);
        return;
    }
    m_connection = new Pop3Connection(m_options);
    m_connection->setCapabilityCache(m_cache);
    connect(m_connection, &Pop3Connection::loggedIn, this, [this] { end(m_connection->peerCertificate()); });
    connect(m_connection, &Pop3Connection::failed, this, [this](const Error& error) { end(error); });
    m_connection->probe(address.value());
}

void CertificateProbe::end(const Result<PeerCertificate>& result)
{
    // The connection may be on the stack below us; it says goodbye and deletes itself.
    stop();
    Q_EMIT finished(result);
}

void CertificateProbe::stop()
{
    m_busy = false;
    ++m_generation;
    if (m_connection) {
        m_connection->disconnect(this);
        m_connection->finish();
        m_connection = nullptr;
    }
}

} // namespace posterak::pop3
