#pragma once

#include "base/pop3/CapabilityCache.h"
#include "base/pop3/Pop3Types.h"

#include <QObject>
#include <memory>

namespace posterak::pop3 {

// A look at the certificate an account's server presents, without logging in: it connects as a session of
// that account would (TLS from the first byte for pop3s://, STLS for "host" when the server offers it),
// takes the certificate of the handshake, says QUIT and closes (the engine's connection, SessionEngine::probe()). The
// certificate is judged as a session would judge it, so the result is either the accepted certificate, or an error that
// carries the refused certificate (Error::certificate) or says why there was none (no TLS, no connection).
// It runs on the caller's event loop and never blocks; finished() comes exactly once per start(), never
// from inside start(). Destroying the probe ends it without a signal.
class CertificateProbe : public QObject
{
    Q_OBJECT
public:
    explicit CertificateProbe(const SessionOptions& options, QObject* parent = nullptr);
    ~CertificateProbe() override;

    // Null (the default) asks the server CAPA before STLS.
    void setCapabilityCache(std::shared_ptr<CapabilityCache> cache);
    // server: an account's server text ("host[:port]", "pop3s://...", "pop3://..."). A running probe is
    // ended first, without its signal.
    void start(const QString& server);
    bool isBusy() const;

Q_SIGNALS:
    void finished(const posterak::pop3::Result<posterak::pop3::PeerCertificate>& result);

private:
    void end(const Result<PeerCertificate>& result);
    void stop();

    SessionOptions m_options;
    std::shared_ptr<CapabilityCache> m_cache;
    std::unique_ptr<QObject> m_look; // the engine's, while it runs
    quint64 m_generation = 0;
    bool m_busy = false;
};

} // namespace posterak::pop3
