#pragma once

#include "base/trust/CertificateDescription.h"

#include <QList>
#include <QSslCertificate>

namespace posterak::trust {

// A certificate of a handshake as the rest of the program knows it: its texts cleaned for display, its fingerprint
// and the certificate itself (DER).
CertificateDescription describe(const QSslCertificate& certificate);
// A chain, in the order it was presented.
QList<CertificateDescription> describe(const QList<QSslCertificate>& chain);

} // namespace posterak::trust
