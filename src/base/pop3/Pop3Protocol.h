#pragma once

#include "base/pop3/Pop3Types.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <deque>
#include <optional>
#include <utility>

namespace posterak::pop3 {

// A command the client sends. `argument` is what follows the keyword (for TOP "5 0").
struct Pop3Command
{
    enum class Kind {
        Greeting, // not sent: stands for the server's greeting, which every connection waits for first
        Capa,
        Stls,
        User,
        Pass,
        Apop,
        Auth,         // RFC 5034: "PLAIN" or "PLAIN <initial response>"
        AuthResponse, // the client's line after a continuation of AUTH: base64, empty, or "*" to cancel
        Stat,
        Uidl,
        List,
        Top,
        Dele,
        Noop,
        Rset,
        Utf8,
        Quit
    };
    Kind kind = Kind::Noop;
    QByteArray argument;
};

// One complete reply of the server, matched to the command it answers. All text is untrusted server bytes.
struct Pop3Reply
{
    Pop3Command command; // PASS, APOP and AUTH come back without their argument, so no secret travels further
    bool ok = false;     // +OK or -ERR
    // RFC 5034 section 4: "+ " and a base64 challenge (in text) to AUTH or to the client's response; the AUTH
    // exchange goes on with an AuthResponse.
    bool continuation = false;
    QByteArray text;         // the status line after +OK / -ERR, response code included
    QByteArray responseCode; // RFC 2449 response code without brackets ("IN-USE", "SYS/TEMP"), or empty
    QList<QByteArray> lines; // multi-line body: byte-stuffing undone, line ends removed, without the final "."
    bool truncated = false;  // the body went past its bound: its first lines are here (the last one cut), the rest
                             // was read and dropped
};

// What CAPA (RFC 2449) said; all false until a CAPA was answered +OK.
struct Pop3Capabilities
{
    bool known = false;
    bool stls = false;
    bool user = false;
    bool top = false;
    bool uidl = false;
    bool pipelining = false;
    bool respCodes = false;
    bool utf8 = false; // RFC 6856
    QList<QByteArray> sasl;
};

// The POP3 conversation without any I/O (RFC 1939, RFC 2449, RFC 2595): bytes from the server go in through
// feed() and come out as replies; commands go in through send() and come out as bytes from takeOutgoing().
// It matches replies to commands, knows which replies are multi-line, undoes byte-stuffing, keeps every buffer
// bounded, follows the POP3 states and decides how many commands may be on the wire (lock-step, or a window
// bounded by bytes once the server listed PIPELINING). It does not decide which commands to send: that is
// the session's job.
//
// AUTH (RFC 5034) is a login command like PASS: its +OK enters the TRANSACTION state. Its "+ " continuation
// is a reply of its own kind; after it the only command accepted is the client's response line
// (Kind::AuthResponse), which answers it and is in turn answered by +OK, -ERR or another continuation.
//
// With PIPELINING (RFC 2449 section 6.6) CAPA, USER and PASS may share a write, but a command of the
// TRANSACTION state is accepted only once the login's +OK has arrived: a server may hand the connection to
// its mailbox program after the login and lose whatever it had read ahead. STLS is never pipelined: it
// goes alone, and nothing is sent until the caller's handshake.
//
// Two kinds of fault are kept apart: send() returns a Misuse when the caller asks for something the protocol
// does not allow (and changes nothing); a server that breaks the protocol moves the engine to State::Broken
// with peerFault() saying why, and from then on nothing is sent or parsed.
//
// Every buffer is bounded. A header (TOP) past MAX_HEADER_REPLY is not a broken protocol but a poison
// message: its first MAX_HEADER_REPLY bytes are kept, the rest of that reply is read and dropped, and the
// reply says truncated. Any other reply past its bound breaks the protocol.
//
// Driving it from bytes alone (as a fuzzer does):
//     Pop3Protocol protocol;
//     protocol.send({Pop3Command::Kind::Capa, {}});
//     protocol.send({Pop3Command::Kind::User, "joe"});
//     protocol.feed(serverBytes);                       // any bytes, in pieces of any size
//     protocol.takeOutgoing();                          // the client's next bytes
//     while (auto reply = protocol.nextReply()) { ... } // then send more, feed more, ...
// After a +OK to STLS the state is StartTls: the caller does the TLS handshake and calls tlsEstablished()
// (a fuzzer may call it at once).
class Pop3Protocol
{
public:
    enum class State {
        Greeting,      // waiting for the server's greeting
        Authorization, // RFC 1939 AUTHORIZATION state
        StartTls,      // +OK to STLS seen: waiting for the caller's TLS handshake
        Transaction,   // logged in
        Closed,        // QUIT answered, or the greeting was -ERR
        Broken         // the server broke the protocol; see peerError()
    };
    enum class Misuse {
        None,
        WrongState,  // not allowed in this state, or while STLS is pending
        BadArgument, // missing, unexpected, or holding CR, LF or NUL
        Finished     // QUIT already sent, or the conversation is over
    };

    // RFC 1939 allows 512 octets; real servers say more in greetings and errors, never this much.
    static constexpr qsizetype MAX_STATUS_LINE = 8 * 1024;
    static constexpr qsizetype MAX_CAPA_REPLY = 64 * 1024;
    static constexpr qsizetype MAX_HEADER_REPLY = 256 * 1024;
    // UIDL and LIST grow with the mailbox: a line is at most about 90 octets ("n uid", uid up to 70).
    static constexpr qsizetype LISTING_BYTES_PER_MESSAGE = 96;
    static constexpr qsizetype MAX_LISTING_REPLY = 64 * 1024 * 1024;
    // Commands on the wire at once when pipelining; sending all at once is fastest, but the bytes stay bounded.
    static constexpr qsizetype PIPELINE_WINDOW = 64 * 1024;

    // tls: the connection is TLS from the first byte (then STLS is not offered to the caller and APOP is unneeded).
    explicit Pop3Protocol(bool tls = false);

    void feed(QByteArrayView bytes);
    std::optional<Pop3Reply> nextReply();

    [[nodiscard]] Misuse send(const Pop3Command& command);
    QByteArray takeOutgoing();
    [[nodiscard]] Misuse tlsEstablished();
    // What an earlier CAPA on this server said, taken as true until the next CAPA's reply replaces it:
    // lets the login and the first commands go out before that reply. Only in AUTHORIZATION.
    [[nodiscard]] Misuse assumeCapabilities(const Pop3Capabilities& capabilities);

    State state() const;
    bool isTls() const;
    Fault peerFault() const; // why the state is Broken; Fault::None otherwise
    const Pop3Capabilities& capabilities() const;
    QByteArray apopTimestamp() const;           // RFC 1939 section 7 timestamp of the greeting, or empty
    std::optional<qint64> messageCount() const; // from the last +OK to STAT
    bool hasPending() const;                    // a command queued or unanswered
    bool quitQueued() const;
    // A DELE went on the wire after the last RSET did: QUIT would remove messages (RFC 1939 section 6).
    bool deletionsSent() const;
    // Forgets the commands not yet written; those on the wire stay matched to their replies.
    void dropQueued();
    // Room for more: lock-step with nothing outstanding, or while pipelining, queued and unanswered commands
    // together under the window. Sending while this is true keeps the wire full without a growing queue.
    bool wantsCommands() const;
    qsizetype bytesInFlight() const;
    qsizetype bufferedBytes() const; // of the server's, read and not yet parsed away

    static bool isMultiLine(const Pop3Command& command);
    static QByteArray apopDigest(QByteArrayView timestamp, QByteArrayView secret);
    // A number of decimal digits only (no sign, no space), small enough for qint64.
    static std::optional<qint64> parseNumber(QByteArrayView text);
    // A line "n rest" of a UIDL or LIST listing, or of their single-message replies.
    static std::optional<std::pair<qint64, QByteArray>> parseListing(QByteArrayView line);

private:
    struct InFlight
    {
        Pop3Command command;
        qsizetype bytes = 0;
    };

    void setState(State state);
    void breakProtocol(Fault why);
    void parse();
    // A line past its bound: kept in part where the reply may be cut, else a broken protocol. false: broken.
    bool overlong(QByteArrayView line);
    void handleLine(QByteArrayView line);
    void storeBodyLine(QByteArrayView line);
    void handleStatusLine(QByteArrayView line);
    void completeReply();
    qsizetype lineLimit() const;
    qsizetype bodyLimit(const Pop3Command& command) const;
    Misuse checkSend(const Pop3Command& command) const;

    State m_state = State::Greeting;
    bool m_tls = false;
    bool m_quitQueued = false;
    bool m_deletionsSent = false;
    bool m_stlsPending = false;
    bool m_awaitingResponse = false; // a continuation of AUTH waits for the client's response line
    Fault m_peerFault = Fault::None;
    Pop3Capabilities m_capabilities;
    QByteArray m_apopTimestamp;
    std::optional<qint64> m_messageCount;

    QByteArray m_buffer;
    qsizetype m_lineStart = 0;
    qsizetype m_scanFrom = 0;

    std::deque<Pop3Command> m_queue;
    std::deque<InFlight> m_inFlight;
    qsizetype m_inFlightBytes = 0;
    qsizetype m_queuedBytes = 0;

    bool m_inBody = false;
    bool m_dropping = false;     // the rest of the body is read and dropped
    bool m_dropLineRest = false; // the line being read began beyond the bound: drop up to its end
    qsizetype m_bodyBytes = 0;
    qsizetype m_bodyLimit = 0;
    Pop3Reply m_reply;
    std::deque<Pop3Reply> m_replies;
};

} // namespace posterak::pop3
