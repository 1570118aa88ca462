#pragma once

#include "base/trust/CertificateDescription.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace posterak::trust {

// The certificate a server presented in a TLS handshake and what its check found. Everything in it comes from
// the server and is untrusted until the check has accepted it.
struct PeerCertificate
{
    QString host; // the server as the account names it, and its port: what a pin is for
    quint16 port = 0;
    QList<CertificateDescription> chain; // as the server presented it, its own certificate first
    QString pinned;                      // the fingerprint pinned for host and port, or empty
    QStringList findings;                // what the check against the authorities found wrong, in Qt's words
    bool authoritiesVouch = false;       // the check against the authorities and the host name found nothing wrong
};

} // namespace posterak::trust
