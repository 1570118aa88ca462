#pragma once

#include <QList>
#include <QMetaType>
#include <QString>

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
    Aborted        // the caller ended the session (Quit)
};

struct Error
{
    ErrorCode code = ErrorCode::Protocol;
    QString text;       // short Czech text for the user
    QString serverText; // the server's own words, untrusted, cleaned for display; may be empty
};

// Either a value or an error.
template <typename T>
class Result
{
public:
    Result() = default;
    Result(T value) : m_data(std::move(value)) {}
    Result(Error error) : m_data(std::move(error)) {}

    bool ok() const { return std::holds_alternative<T>(m_data); }
    const T& value() const { return std::get<T>(m_data); }
    const Error& error() const { return std::get<Error>(m_data); }

private:
    std::variant<T, Error> m_data;
};

// An account's mailbox as the session needs it. The server is one of the text forms
// "host", "host:port", "pop3s://host[:port]", "pop3://host[:port]".
struct Credentials
{
    QString server;
    QString user;
    QString password;
};

struct SessionOptions
{
    int timeoutMs = 10000;   // bounds the connect and every wait for a reply
    QString caFile;          // an extra certificate authority trusted besides the system's, or empty
    int sessionDeadlineMs = 0; // the whole session's limit; 0: max(60 s, 6 x timeoutMs), more for big mailboxes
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
    QString uid;
    qint64 size = 0;
    QString from;    // decoded, cleaned for display
    QString subject; // decoded, cleaned for display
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
