#pragma once

#include "base/pop3/Pop3Types.h"

#include <QByteArrayView>
#include <QString>

namespace posterak::pop3 {

// The error the user sees: the code's short Czech text, then what the fault says (with `detail` in it where
// it has a place for one, as the count of AbsurdCount), and the server's own words (untrusted bytes,
// cleaned for display). Without a fault `detail` (a text from Qt) follows the code's text; with a fault that
// has no place for it, it goes to Error::detail. Every sentence the engine shows is chosen here.
Error sessionError(ErrorCode code, Fault fault = Fault::None, QByteArrayView serverText = {},
                   const QString& detail = {});

// A certificate refused for `fault`: the sentence, then the fingerprint of the certificate presented (and
// for a changed one the pinned fingerprint too); what the authorities' check found goes to Error::detail,
// the certificate to Error::certificate.
Error certificateError(Fault fault, const PeerCertificate& peer);

// A fault's words as a sentence of their own (capital letter, full stop), `detail` in its place, for a window
// that says it without the code's words before it.
QString faultSentence(Fault fault, const QString& detail = {});

// The sentence of a refused certificate without its fingerprints, for a window that shows them apart; for a
// changed certificate that an authority vouches for, that too.
QString certificateVerdict(Fault fault, const PeerCertificate& peer);

// Said of a certificate an authority the system trusts vouches for, before it is pinned: a pin is not needed,
// and the renewed certificate will be refused.
QString vouchedPinWarning();

// Said of a session whose password crossed the network without TLS: that the server offers none, or for a
// pop3:// server that the account itself asks for the clear.
QString plainLoginNotice(const QString& server = {});

// Said when a server seen with TLS could not be written to the TLS memory (why: the file's error).
QString tlsMemoryNotice(const QString& why);

} // namespace posterak::pop3
