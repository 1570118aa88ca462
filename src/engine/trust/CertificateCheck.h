#pragma once

#include "base/common/Result.h"
#include "base/trust/PeerCertificate.h"

#include <QList>
#include <QSslError>

namespace posterak::trust {

class CertificatePins;

// Whether a server's certificate is accepted at the end of a TLS handshake, without any I/O. A server with a
// pin (CertificatePins) is accepted exactly when it presents the pinned certificate, whatever the
// authorities found; any other server exactly when the check against the authorities and the host name
// (done by the TLS library: `errors`) found nothing wrong. While the pins cannot be read, no server is
// accepted: any of them might have been pinned to another certificate.
class CertificateCheck
{
public:
    // Fault::None when accepted; else why not. `peer.pinned` is filled in from the pins.
    static Fault judge(PeerCertificate& peer, const QList<QSslError>& errors, CertificatePins* pins);
    // The one reason told to the user for what the authorities' check found (not empty), by weight: who
    // vouches for the certificate first, then when it is valid, then for which name.
    static Fault reason(const QList<QSslError>& errors);
};

} // namespace posterak::trust
