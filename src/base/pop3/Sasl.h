#pragma once

#include "base/pop3/Pop3Types.h"

#include <QByteArray>
#include <QList>
#include <optional>

namespace posterak::pop3 {

// The SASL mechanisms the login speaks inside TLS, and the bytes each one sends: what a mechanism's
// client response holds (RFC 4616 PLAIN, RFC 7628 OAUTHBEARER, and XOAUTH2 as Google and Microsoft define
// it), which mechanism to take from CAPA's SASL list, how the server's error challenge reads and how it is
// answered. No I/O and no state: the login dialogue (Pop3Login) drives the exchange.
namespace sasl {

enum class Mechanism {
    Plain,
    XOAuth2,
    OAuthBearer,
};

QByteArray name(Mechanism mechanism);

// The client's first response, base64 encoded. `secret` is the password for PLAIN, the access token for the
// others; host and port go into OAUTHBEARER's key-value list (RFC 7628 section 3.1).
QByteArray initialResponse(Mechanism mechanism, const QByteArray& user, const QByteArray& secret,
                           const QByteArray& host, int port);

// An OAuth2 mechanism of CAPA's SASL list: OAUTHBEARER, the standard one, before XOAUTH2. A server that lists
// no SASL at all is still tried with XOAUTH2, the form every large provider takes; one that lists mechanisms
// but neither of these gets none.
std::optional<Mechanism> chooseOAuth(const QList<QByteArray>& offered);
bool offers(const QList<QByteArray>& offered, Mechanism mechanism);

// What the client answers to a challenge that follows its credentials: the server's error (RFC 7628 section
// 3.2.3 wants the single byte 0x01, XOAUTH2 an empty line); PLAIN has no such step and cancels (RFC 5034
// section 4, "*").
QByteArray errorAcknowledgement(Mechanism mechanism);

// The error a server sends as a challenge after OAuth2 credentials: base64 of a JSON object whose "status"
// is an HTTP code ("401") or an RFC 6750 error ("invalid_token"). Untrusted server bytes.
struct OAuthError
{
    Fault fault = Fault::TokenRefused;
    QByteArray status; // as the server said it, for the user's detail; empty when there was none
};
OAuthError decodeOAuthError(QByteArrayView challenge);

} // namespace sasl
} // namespace posterak::pop3
