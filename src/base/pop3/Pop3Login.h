#pragma once

#include "base/pop3/CapabilityCache.h"
#include "base/pop3/Pop3Protocol.h"
#include "base/pop3/Pop3Types.h"
#include "base/pop3/Sasl.h"
#include "base/pop3/ServerAddress.h"

#include <QByteArray>
#include <optional>

namespace posterak::pop3 {

// The login dialogue, without any I/O: fed the server's replies, it asks the protocol core for the next
// commands, from the greeting to the login's +OK. It asks CAPA, decides on STLS, chooses APOP or USER/PASS,
// follows the pipelining rules and sends UTF8 after the login when CAPA lists it. SASL (RFC 5034) is spoken
// inside TLS only: PLAIN for a password when CAPA's SASL list has it, and OAUTHBEARER or XOAUTH2 for an
// OAuth2 token, which never leaves without TLS. What the socket does
// (connect, the TLS handshake, time) is left to the caller, which feeds the protocol core, hands each reply
// to handle() and acts on what it returns.
//
// The rules it keeps:
// - On the plain side of a "host" server, STLS is asked whenever CAPA lists it (RFC 2595); refused, it is an
//   error, never a login in the clear. Inside TLS, CAPA is asked again and nothing learnt before is kept.
// - APOP on a plain connection whose greeting offers it (RFC 1939 section 7); USER/PASS otherwise.
// - With PIPELINING (RFC 2449 section 6.6), USER and PASS go in one write; a remembered PIPELINING lets
//   CAPA, USER and PASS go in one write. Commands of the mailbox never ride with the login: the core refuses
//   them until the login's +OK.
// - A server that once offered STLS or was reached over TLS (Settings::tlsRequired) never gets the
//   password in the clear: when a plain "host" server no longer offers STLS, the login fails with
//   Fault::PlainLoginRefused before anything of the login is sent.
// - A capability cache (optional) is read to skip the wait for CAPA and written with every fresh CAPA; a
//   login that fails makes the cache forget the server.
// - AUTH carries its initial response (RFC 5034 section 4) when the command line stays within POP3's 255
//   octets (RFC 2449 section 4); a longer one (every Microsoft token) goes on its own line after the server's
//   "+ ". A challenge after the credentials is the server's error: it is answered as the mechanism demands and
//   its JSON worded for the user.
class Pop3Login
{
public:
    struct Settings
    {
        ServerAddress address;
        QByteArray user;
        QByteArray password;      // the access token for AuthMethod::OAuth2
        bool tlsRequired = false; // never log in to this server without TLS
        AuthMethod method = AuthMethod::Password;
        // Only a look at the certificate: the dialogue ends (LoggedIn, in the AUTHORIZATION state) as soon as
        // TLS stands, and fails with Fault::NoTlsOffered where it would log in without TLS.
        bool probe = false;
    };

    enum class Step {
        Greeting,
        Capabilities,
        StartTls,  // STLS sent, waiting for its reply
        Handshake, // the caller does the TLS handshake, then calls tlsEstablished()
        User,
        Password,
        Authenticate, // AUTH sent, its exchange going on
        Done,
        Failed,
    };
    enum class Action {
        None,     // nothing for the caller but to write what the protocol has
        StartTls, // begin the TLS handshake now
        LoggedIn, // the login was answered +OK; the mailbox's commands may follow (for a probe: TLS stands)
        Failed,   // see error()
    };

    // The protocol and the cache (null: none) must outlive the login.
    Pop3Login(Pop3Protocol& protocol, Settings settings, CapabilityCache* cache = nullptr);

    // A reply taken from the protocol; while logging in every reply comes here, and afterwards the
    // reply to UTF8 (see ownsReply()).
    Action handle(const Pop3Reply& reply);
    // The handshake after STLS succeeded.
    Action tlsEstablished();
    // The session ended before the login's +OK for a reason of the caller's (time-out, lost connection):
    // the cache forgets the server.
    void abandon();

    Step step() const;
    const Error& error() const;
    bool ownsReply(const Pop3Reply& reply) const;
    // The server offered STLS on its plain side or was reached over TLS: remember it.
    bool sawTls() const;
    // The login went out without TLS.
    bool plainLogin() const;

private:
    Action beginAuthorization();
    Action authenticate(bool capaAnswered);
    Action startSasl(sasl::Mechanism mechanism, bool capaAnswered);
    Action continueSasl(const Pop3Reply& reply);
    Action loggedIn();
    Step loginStep() const;
    Action fail(ErrorCode code, Fault fault, const QByteArray& serverText = {}, const QString& detail = {});
    bool send(const Pop3Command& command);
    bool wantsStls() const;
    CapabilityCache::Key cacheKey() const;

    Pop3Protocol& m_protocol;
    Settings m_settings;
    CapabilityCache* m_cache;
    Step m_step = Step::Greeting;
    Error m_error;
    bool m_loginSent = false;
    bool m_apop = false;
    std::optional<sasl::Mechanism> m_sasl;
    QByteArray m_saslResponse; // the response still to send after the server's first "+ "
    QByteArray m_saslSent;     // the response as it went out (base64), kept out of error texts
    std::optional<sasl::OAuthError> m_saslError;
    bool m_passWithUser = false; // PASS went out with USER, without waiting for USER's reply
    bool m_sawTls = false;
    bool m_plainLogin = false;
};

} // namespace posterak::pop3
