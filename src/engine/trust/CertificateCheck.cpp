/*
 * Turns the TLS library's findings and the pin file into one Fault. judge() records every error
 * text and whether the authorities vouch in the peer; then, when the server has a pin, that pin
 * alone decides, and otherwise reason() picks one Fault from the errors by a fixed order.
 */
#include "engine/trust/CertificateCheck.h"

#include "base/trust/CertificatePins.h"

#include <algorithm>

namespace posterak::trust {

namespace {

// True when any error is of any of the given kinds.
bool anyOf(const QList<QSslError>& errors, std::initializer_list<QSslError::SslError> kinds)
{
    return std::any_of(errors.cbegin(), errors.cend(), [&](const QSslError& error) {
        return std::find(kinds.begin(), kinds.end(), error.error()) != kinds.end();
    });
}

} // namespace

Fault CertificateCheck::judge(PeerCertificate& peer, const QList<QSslError>& errors, CertificatePins* pins)
{
    peer.findings.clear();
    for (const QSslError& error : errors) {
        peer.findings.append(error.errorString());
    }
    // An empty chain is not vouched for, even without errors.
    peer.authoritiesVouch = errors.isEmpty() && !peer.chain.isEmpty();
    if (!pins) {
        return errors.isEmpty() ? Fault::None : reason(errors);
    }
    // Checked before the lookup, so an unreadable pin file refuses every server, pinned or not.
    if (!pins->usable().ok()) {
        return Fault::PinFileUnusable;
    }
    const std::optional<QString> pinned = pins->find(peer.host, peer.port);
    if (!pinned) {
        return errors.isEmpty() ? Fault::None : reason(errors);
    }
    peer.pinned = *pinned;
    // Only the first certificate of the chain is compared: a new certificate from the same
    // authority still differs from the pin.
    if (peer.chain.isEmpty() || peer.chain.first().fingerprint != *pinned) {
        return Fault::CertificateChanged;
    }
    return Fault::None;
}

Fault CertificateCheck::reason(const QList<QSslError>& errors)
{
    using E = QSslError;
    // The first matching group wins: a self-signed certificate that has also expired is reported
    // as CertificateSelfSigned.
    if (anyOf(errors, {E::SelfSignedCertificate})) {
        return Fault::CertificateSelfSigned;
    }
    if (anyOf(errors, {E::UnableToGetIssuerCertificate, E::UnableToGetLocalIssuerCertificate,
                       E::UnableToVerifyFirstCertificate, E::SelfSignedCertificateInChain, E::CertificateUntrusted})) {
        return Fault::CertificateUnknownAuthority;
    }
    if (anyOf(errors, {E::CertificateExpired, E::CertificateNotYetValid})) {
        return Fault::CertificateExpired;
    }
    if (anyOf(errors, {E::HostNameMismatch})) {
        return Fault::CertificateWrongHost;
    }
    return Fault::CertificateInvalid;
}

} // namespace posterak::trust
