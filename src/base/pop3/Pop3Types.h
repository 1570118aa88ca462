#pragma once

#include "base/common/Result.h"
#include "base/trust/PeerCertificate.h"

#include <QHash>
#include <QList>
#include <QMetaType>
#include <QString>
#include <memory>
#include <optional>
#include <utility>

namespace posterak::trust {
class CertificatePins;
class TlsMemory;
} // namespace posterak::trust

namespace posterak::pop3 {

// A session's errors are the library's (base/common/Result.h); the names below keep the engine's own spelling.
using ErrorCode = posterak::ErrorCode;
using Fault = posterak::Fault;
using Error = posterak::Error;
using PeerCertificate = trust::PeerCertificate;

// A session's answer: its value or its error, and how the session logged in.
template <typename T> class [[nodiscard]] SessionResult : public posterak::Result<T>
{
public:
    using posterak::Result<T>::Result;
    SessionResult(posterak::Result<T> result) : posterak::Result<T>(std::move(result)) {}

    // The password (or APOP digest) crossed the network without TLS: the user is told.
    bool plainLogin() const { return m_plainLogin; }
    void setPlainLogin(bool plain) { m_plainLogin = plain; }
    // What the user should hear besides the answer and the plain login, in whole sentences, one a line: what
    // the session could not remember, what the credentials' keyring refused. Empty for most.
    QString notice() const { return m_notice; }
    void setNotice(const QString& notice) { m_notice = notice; }

private:
    bool m_plainLogin = false;
    QString m_notice;
};

template <typename T> using Result = SessionResult<T>;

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
    QString notice = {}; // what the provider of the credentials has to tell the user (a keyring's refusal)
};

struct SessionOptions
{
    int timeoutMs = 10000; // bounds the connect, the TLS handshake and every wait for a reply
    QString caFile;        // an extra certificate authority trusted besides the system's, or empty
    // The whole session's limit; 0: a few time-outs for the login and the count, more for each message
    // a listing or deletion goes through.
    int sessionDeadlineMs = 0;
    // The servers once seen with TLS, which never get a login in the clear again; null: none remembered.
    std::shared_ptr<trust::TlsMemory> tlsMemory = nullptr;
    // The certificates the user chose to trust, each for one server; null: none.
    std::shared_ptr<trust::CertificatePins> pins = nullptr;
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
    bool headerRead = false; // sender, subject and date came from this listing's TOP
};

// What STAT said of a mailbox: its count and its size in octets.
struct MailboxStamp
{
    int count = 0;
    qint64 size = 0;
};

// A mailbox as a scan saw it: STAT, and the unique id and size of every message when it changed.
struct MailboxScan
{
    int count = 0;
    qint64 size = 0;
    std::optional<QList<MessageSummary>> messages; // none: unchanged since the stamp given, or the listing refused
    // STAT answered, but the server refused UIDL or LIST: the count and size stand, which messages wait is unknown.
    bool listingRefused = false;
};

// Messages whose header the caller holds already, by unique id with the size they had: a listing does not ask
// the server for them again.
using KnownSizes = QHash<QString, qint64>;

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
