#pragma once

#include <QList>
#include <QMetaType>
#include <QSslCertificate>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <utility>
#include <variant>

namespace posterak::pop3 {

// Why a session failed, as the rest of the program tells the user.
enum class ErrorCode {
    Resolve,       // the server's name cannot be resolved
    Connect,       // no connection (refused, unreachable)
    Timeout,       // the server did not answer in time, or the session ran past its deadline
    Tls,           // TLS failed: certificate, handshake, or STLS refused where it was required
    Login,         // user name or password refused
    Locked,        // the mailbox is in use by another session ([IN-USE], [LOGIN-DELAY])
    Protocol,      // the server broke the protocol (bad reply, oversized line, cut connection)
    NoSuchMessage, // the message asked for is no longer on the server
    Aborted,       // the caller ended the session (Quit)
    SignIn         // the account's OAuth2 grant is missing, revoked or refused: the user signs in again
};

// What exactly went wrong, where the engine can say more than the code. The engine names a fault;
// sessionError() (SessionError.cpp) words it for the user, so every sentence lives in one place.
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
    // The account's sign-in (base/auth).
    NotSignedIn,   // no refresh token stored for the account
    GrantRevoked,  // the authorization server no longer honours the refresh token
    SignInRefused, // the user (or the provider) said no in the browser (detail: the error word)
    TokenEndpoint, // the authorization server could not be reached or answered nonsense (detail: why)
    NoClientId,    // the provider's client id is not configured
    Keyring,       // the desktop's keyring failed (detail: its words)
    // The mailbox.
    NoCount,             // -ERR to STAT
    AbsurdCount,         // STAT's count past what the operation can handle (detail: the count)
    ListRefused,         // -ERR to LIST
    BadSizeReply,        // +OK to LIST n without a size
    NoUidl,              // a unique id must be checked, and the server has no UIDL
    DeletionUnconfirmed, // -ERR to QUIT after DELE
};

// The certificate a server presented in a TLS handshake and what its check found. Everything in it comes from
// the server and is untrusted until the check has accepted it.
struct PeerCertificate
{
    QString host; // the server as the account names it, and its port: what a pin is for
    quint16 port = 0;
    QList<QSslCertificate> chain; // as the server presented it, its own certificate first
    QString pinned;               // the fingerprint pinned for host and port, or empty
    QStringList findings;         // what the check against the authorities found wrong, in Qt's words
};

struct Error
{
    ErrorCode code = ErrorCode::Protocol;
    QString text;       // short Czech text for the user
    QString serverText; // the server's own words, untrusted, cleaned for display; may be empty
    Fault fault = Fault::None;
    // Technical words (Qt's, the TLS library's) for the certificate window and posterak-cli; a tooltip keeps
    // to `text`.
    QString detail;
    // With a certificate fault: the certificate the server presented.
    std::optional<PeerCertificate> certificate;
};

// Either a value or an error, and how the session that gave it logged in.
template <typename T> class Result
{
public:
    Result() = default;
    Result(T value) : m_data(std::move(value)) {}
    Result(Error error) : m_data(std::move(error)) {}

    bool ok() const { return std::holds_alternative<T>(m_data); }
    const T& value() const { return std::get<T>(m_data); }
    const Error& error() const { return std::get<Error>(m_data); }

    // The password (or APOP digest) crossed the network without TLS: the user is told.
    bool plainLogin() const { return m_plainLogin; }
    void setPlainLogin(bool plain) { m_plainLogin = plain; }

private:
    std::variant<T, Error> m_data;
    bool m_plainLogin = false;
};

// How the session proves who it is.
enum class AuthMethod {
    Password, // USER/PASS, APOP, or SASL PLAIN inside TLS
    OAuth2,   // SASL OAUTHBEARER or XOAUTH2 with a bearer token, only inside TLS
};

// An account's mailbox as the session needs it. The server is one of the text forms
// "host", "host:port", "pop3s://host[:port]", "pop3://host[:port]".
struct Credentials
{
    QString server;
    QString user;
    QString password; // the OAuth2 access token when method is OAuth2
    AuthMethod method = AuthMethod::Password;
};

class CertificatePins;
class TlsMemory;

struct SessionOptions
{
    int timeoutMs = 10000; // bounds the connect, the TLS handshake and every wait for a reply
    QString caFile;        // an extra certificate authority trusted besides the system's, or empty
    // The whole session's limit; 0: a few time-outs for the login and the count, more for each message
    // a listing or deletion goes through.
    int sessionDeadlineMs = 0;
    // The servers once seen with TLS, which never get a login in the clear again; null: none remembered.
    std::shared_ptr<TlsMemory> tlsMemory = nullptr;
    // The certificates the user chose to trust, each for one server; null: none.
    std::shared_ptr<CertificatePins> pins = nullptr;
};

// A message as it was listed: its number then, and its unique id (empty when the server has no UIDL).
struct MessageRef
{
    int number = 0;
    QString uid;
};

struct MessageSummary
{
    int number = 0;
    QString uid; // the server's bytes, one character each: compared, never shown as they are (printableUid())
    qint64 size = 0;
    QString from;    // decoded, cleaned for display, whole up to MAX_FIELD_LENGTH: cut with cutForReading() to show
    QString subject; // the same
    QString date;
};

struct HeaderInfo
{
    QString from;
    QString date;
    qint64 sizeKb = 0;
    QString subject;
    QString header; // the whole header, decoded, line breaks kept
};

struct DeleteOutcome
{
    struct Deleted
    {
        MessageRef requested;
        int serverNumber = 0; // the number the message had on the server in this session
    };
    struct Failed
    {
        MessageRef requested;
        Error error;
    };
    QList<Deleted> deleted; // only messages whose deletion QUIT confirmed
    QList<Failed> failed;
};

} // namespace posterak::pop3
