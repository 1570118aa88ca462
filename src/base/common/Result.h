#pragma once

#include <QString>
#include <memory>
#include <optional>
#include <utility>
#include <variant>

namespace posterak {

namespace trust {
struct PeerCertificate;
}

// How every function of the base library that can fail says so: it returns a Result, either its value or an
// Error. An Error carries one typed code from the library's single ErrorCode (callers branch on the code, never
// on the words) and the Czech message the user is shown; a session's error also carries the server's own words
// and, where the engine can tell, the exact Fault, the technical detail and the certificate it refused. Nothing here
// reads as success by default: a Result holds a value or an error from its first moment, and Result<void> has to be
// made with success(). How an error is written out (tooltip, message box, the command line's columns) is ErrorText's.

// What failed, in the terms a caller acts on. One enum for the whole library, grouped by what was being done.
enum class ErrorCode {
    // Files: the account file, config.cfg, posterak.ini, the TLS memory, the autostart entry.
    FileUnreadable, // the file cannot be opened or read to the end
    FileDamaged,    // the file is not in its format (or holds more than its format allows)
    FileNotWritten, // the file, its folder, its rights or its backup cannot be written; the old file stays whole
    FileNotRemoved, // the file is still there
    // Values the user gives: an account's fields, the interval, the chosen row, the program's own path.
    InvalidInput, // the value cannot be stored or used as it is; nothing was changed
    // A POP3 session.
    Resolve,       // the server's name cannot be resolved
    Connect,       // no connection (refused, unreachable)
    Timeout,       // the server did not answer in time, or the session ran past its deadline
    Tls,           // TLS failed: certificate, handshake, or STLS refused where it was required
    Login,         // user name or password refused
    Locked,        // the mailbox is in use by another session ([IN-USE], [LOGIN-DELAY])
    Protocol,      // the server broke the protocol (bad reply, oversized line, cut connection)
    NoSuchMessage, // the message asked for is no longer on the server
    Aborted,       // the caller ended the session (Quit)
    // An account's secret: its sign-in and the desktop's keyring.
    SignIn,       // the account's OAuth2 grant is missing, revoked or refused: the user signs in again
    SignInFailed, // a sign-in in the browser did not end with tokens
    Keyring,      // the desktop's keyring did not give the secret (locked, absent, no answer)
};

// What exactly went wrong, where a code alone says too little. The POP3 engine names its faults here; the
// sentence for each is chosen where the other session texts are (pop3/SessionError.cpp), not by the engine;
// the sign-in and the keyring (base/auth) name theirs here too.
enum class Fault {
    None,
    // The server broke the protocol (Pop3Protocol::peerFault()).
    LineTooLong,    // a status line past its bound
    ReplyTooLong,   // a multi-line reply past its bound
    NotAStatusLine, // neither +OK nor -ERR
    UnaskedReply,   // a reply to no command
    DataBeforeTls,  // bytes after the +OK to STLS, before the handshake
    BadStat,        // +OK to STAT without two numbers
    // The connection.
    Closed,           // the server closed the connection in the middle of the session
    SessionTooLong,   // past the session's deadline
    CaFileUnreadable, // the extra certificate authority cannot be read
    UnexpectedTls,    // a TLS handshake nobody asked for
    CommandRefused,   // the engine asked for a command the protocol state does not allow
    // The server's certificate (Error::certificate holds it) and the TLS handshake.
    CertificateUnknownAuthority, // issued by an authority that is not trusted (nor given with caFile)
    CertificateSelfSigned,       // signed by itself, not by an authority
    CertificateExpired,          // expired, or not valid yet
    CertificateWrongHost,        // issued for another name than the server's
    CertificateInvalid,          // refused for another reason (revoked, bad signature, wrong purpose...)
    CertificateChanged,          // the server is pinned to another certificate than the one it presented
    PinFileUnusable,             // the file of pinned certificates cannot be read or is damaged (detail: why)
    TlsHandshake,                // the handshake failed without a word on the certificate
    NoTlsOffered,                // a look at the certificate, and the server offers no TLS
    PlainForm,                   // a look at the certificate, and the account's form is pop3:// (never TLS)
    // The login.
    GreetingRefused,     // the greeting was -ERR
    StlsRefused,         // -ERR to STLS
    PlainLoginRefused,   // the server once offered TLS and now does not: the password stays home
    MissingCredentials,  // no user name or no password
    UnsafeCredentials,   // CR, LF or NUL in the user name or password
    TokenNeedsTls,       // an OAuth2 token would travel without TLS
    NoOAuthMechanism,    // the server's SASL list has neither OAUTHBEARER nor XOAUTH2
    TokenRefused,        // the server refused the access token (expired, revoked)
    TokenScope,          // the token does not reach the mailbox (its scope)
    TokenRequestRefused, // the server refused the OAuth2 exchange for another reason (detail: its status)
    TokenForeignServer,  // an OAuth2 account whose server is not its provider's (detail: provider, hosts)
    // The account's sign-in (base/auth).
    NotSignedIn,        // no refresh token stored for the account
    GrantRevoked,       // the authorization server no longer honours the refresh token
    SignInRefused,      // the user (or the provider) said no in the browser (detail: the error word)
    SignInError,        // the provider's page sent the browser back with another error (detail: the error word)
    SignInTimedOut,     // the browser did not come back in time (detail: the minutes)
    SignInListener,     // no loopback port to hear the browser on (detail: why)
    CodeRefused,        // the token endpoint did not take the code the browser brought (detail: its error)
    TokenEndpoint,      // the authorization server could not be reached (detail: why)
    TokenEndpointError, // the authorization server answered with an error or nonsense (detail: what)
    NoClientId,         // the provider's client id is not configured (detail: the provider's name)
    Keyring,            // the desktop's keyring failed (detail: its words)
    // The mailbox.
    NoCount,             // -ERR to STAT
    AbsurdCount,         // STAT's count past what the operation can handle (detail: the count)
    ListRefused,         // -ERR to LIST
    BadSizeReply,        // +OK to LIST n without a size
    NoUidl,              // a unique id must be checked, and the server has no UIDL
    DeletionUnconfirmed, // -ERR to QUIT after DELE
};

struct Error
{
    ErrorCode code;
    QString text;            // the program's own words for the user, in Czech
    QString serverText = {}; // what a server said about it: untrusted, cleaned for display; empty for most errors
    Fault fault = Fault::None;
    // Technical words (Qt's, the TLS library's) for the certificate window and posterak-cli; a tooltip keeps to
    // `text`.
    QString detail = {};
    // With a certificate fault: what the server presented (base/trust/PeerCertificate.h).
    std::shared_ptr<const trust::PeerCertificate> certificate = {};
};

// Either a value or an error.
template <typename T> class [[nodiscard]] Result
{
public:
    Result(T value) : m_data(std::in_place_index<0>, std::move(value)) {}
    Result(Error error) : m_data(std::in_place_index<1>, std::move(error)) {}

    bool ok() const { return m_data.index() == 0; }
    const T& value() const { return std::get<0>(m_data); }
    T& value() { return std::get<0>(m_data); }
    const Error& error() const { return std::get<1>(m_data); }

private:
    std::variant<T, Error> m_data;
};

// Success with nothing to return, or an error.
template <> class [[nodiscard]] Result<void>
{
public:
    static Result success() { return Result(); }
    Result(Error error) : m_error(std::move(error)) {}

    bool ok() const { return !m_error.has_value(); }
    const Error& error() const { return *m_error; }

private:
    Result() = default;

    std::optional<Error> m_error;
};

} // namespace posterak
