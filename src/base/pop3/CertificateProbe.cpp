/*
 * Runs one engine probe at a time and turns its answer into a single finished() signal.
 * m_generation grows with every start() and stop(), so a queued error from an earlier start() is
 * ignored once a later start() or stop() has run. stop() also releases the engine's object held in
 * m_look.
 */
#include "base/pop3/CertificateProbe.h"

#include "base/pop3/ServerAddress.h"
#include "base/pop3/SessionEngine.h"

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
    // The queued error below captures this generation and is delivered only if nothing has run
    // start() or stop() since.
    const quint64 current = ++m_generation;
    const Result<ServerAddress> address = ServerAddress::parse(server);
    const posterak::Result<SessionEngine*> engine = sessionEngine();
    if (!address.ok() || !engine.ok()) {
        const Error error = address.ok() ? engine.error() : address.error();
        // Errors found before connecting go through the event queue, so finished() never comes
        // from inside start().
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
    // The callback goes to end(), which stops before emitting, so a slot that calls start() again
    // begins with a fresh generation and an empty m_look.
    m_look = engine.value()->probe(m_options, m_cache, address.value(),
                                   [this](const Result<PeerCertificate>& result) { end(result); });
}

void CertificateProbe::end(const Result<PeerCertificate>& result)
{
    // The engine's connection may be on the stack below us; it says goodbye and deletes itself.
    stop();
    Q_EMIT finished(result);
}

void CertificateProbe::stop()
{
    m_busy = false;
    // Bumping the generation here silences a queued error of the run being stopped.
    ++m_generation;
    m_look.reset();
}

} // namespace posterak::pop3
