/*
 * Turns the POP3 dialogue into data. Server bytes are split into lines, and each line is matched
 * to the oldest command on the wire, which is held in m_inFlight. Those lines become Pop3Reply
 * values queued for nextReply(). Commands checked by checkSend() wait in m_queue until
 * takeOutgoing() writes as many as the lock-step or pipelining rule allows. The CommandRow table
 * is the only source of each command's keyword, argument rule and multi-line shape, so encode(),
 * checkSend() and isMultiLine() all agree. completeReply() moves the State and records
 * capabilities, the APOP timestamp and the message count.
 */
#include "base/pop3/Pop3Protocol.h"

#include <QCryptographicHash>
#include <algorithm>
#include <array>

namespace posterak::pop3 {

using Kind = Pop3Command::Kind;

namespace {

// How a command's argument is checked by checkSend(): None must be empty, Required must be
// present, Optional may be either.
enum class Argument {

    None,

    Required,

    Optional,

};

// One row per command: its keyword, its argument, and whether +OK starts a multi-line reply
// (RFC 1939 sections 5 and 7, RFC 2449 section 5). UIDL and LIST are multi-line only without an argument.
struct CommandRow
{
    Kind kind;
    QByteArrayView keyword;
    Argument argument;
    // Picked by isMultiLine() on whether the argument is empty: TOP "5 0" uses this one, and LIST
    // "3" or UIDL "3" get a single-line reply.
    bool multiLineWithArgument;
    bool multiLineWithout;
};

// One row for each of the 17 Kind values, so row() always finds a match.
constexpr std::array COMMANDS{
    CommandRow{Kind::Greeting, {}, Argument::None, false, false},
    CommandRow{Kind::Capa, "CAPA", Argument::None, false, true},
    CommandRow{Kind::Stls, "STLS", Argument::None, false, false},
    CommandRow{Kind::User, "USER", Argument::Required, false, false},
    CommandRow{Kind::Pass, "PASS", Argument::Required, false, false},
    CommandRow{Kind::Apop, "APOP", Argument::Required, false, false},
    CommandRow{Kind::Auth, "AUTH", Argument::Required, false, false},
    // No keyword: the line is the argument alone, and may be empty (RFC 5034 section 4).
    CommandRow{Kind::AuthResponse, {}, Argument::Optional, false, false},
    CommandRow{Kind::Stat, "STAT", Argument::None, false, false},
    CommandRow{Kind::Uidl, "UIDL", Argument::Optional, false, true},
    CommandRow{Kind::List, "LIST", Argument::Optional, false, true},
    CommandRow{Kind::Top, "TOP", Argument::Required, true, true},
    CommandRow{Kind::Dele, "DELE", Argument::Required, false, false},
    CommandRow{Kind::Noop, "NOOP", Argument::None, false, false},
    CommandRow{Kind::Rset, "RSET", Argument::None, false, false},
    CommandRow{Kind::Utf8, "UTF8", Argument::None, false, false},
    CommandRow{Kind::Quit, "QUIT", Argument::None, false, false},
};

// Linear search over the table; the dereference holds because every Kind has a row.
const CommandRow& row(Kind kind)
{
    return *std::find_if(COMMANDS.begin(), COMMANDS.end(), [kind](const CommandRow& r) { return r.kind == kind; });
}

// These replies have the argument cleared in handleStatusLine(), so no password, digest or SASL
// response travels into Pop3Reply.
bool isSecret(Kind kind)
{
    return kind == Kind::Pass || kind == Kind::Apop || kind == Kind::Auth || kind == Kind::AuthResponse;
}

QByteArray encode(const Pop3Command& command)
{
    QByteArray line = row(command.kind).keyword.toByteArray();
    if (!command.argument.isEmpty()) {
        // AuthResponse has no keyword, so its line is the bare argument: "abc" gives "abc\r\n", an
        // empty one gives "\r\n", and USER "joe" gives "USER joe\r\n".
        line += line.isEmpty() ? command.argument : ' ' + command.argument;
    }
    return line + "\r\n";
}

// Only these two commands may be answered with a "+" continuation; a "+" to any other command
// breaks the protocol.
bool isAuthExchange(Kind kind)
{
    return kind == Kind::Auth || kind == Kind::AuthResponse;
}

Pop3Capabilities parseCapabilities(const QList<QByteArray>& lines)
{
    Pop3Capabilities caps;
    // Set even when the reply has no lines; only a -ERR to CAPA, in completeReply(), leaves the
    // result unknown.
    caps.known = true;
    for (const QByteArray& line : lines) {
        // Whitespace is collapsed and only the first word is upper-cased, so " pipelining "
        // matches; names not listed here are ignored.
        const QList<QByteArray> words = line.simplified().split(' ');
        const QByteArray name = words.value(0).toUpper();
        if (name == "STLS") {
            caps.stls = true;
        } else if (name == "USER") {
            caps.user = true;
        } else if (name == "TOP") {
            caps.top = true;
        } else if (name == "UIDL") {
            caps.uidl = true;
        } else if (name == "PIPELINING") {
            caps.pipelining = true;
        } else if (name == "RESP-CODES") {
            caps.respCodes = true;
        } else if (name == "UTF8") {
            caps.utf8 = true;
        } else if (name == "SASL") {
            // The mechanism names after "SASL" are kept in the case the server sent them.
            caps.sasl = words.mid(1);
        }
    }
    return caps;
}

// RFC 1939 section 7: the greeting may carry a msg-id style timestamp "<...@...>".
QByteArray findTimestamp(QByteArrayView text)
{
    const qsizetype open = text.indexOf('<');
    if (open < 0) {
        return {};
    }
    // The first '>' after the first '<'; the brackets stay in the result, as the APOP digest
    // includes them.
    const qsizetype close = text.indexOf('>', open);
    if (close < 0) {
        return {};
    }
    const QByteArrayView stamp = text.sliced(open, close - open + 1);
    // Each octet must be visible ASCII with no space, and there must be an '@'; "<12.34@host>"
    // passes, while "<abc>" or "<a b@c>" give empty.
    const bool printable = std::all_of(stamp.begin(), stamp.end(), [](char c) { return c > 0x20 && c < 0x7f; });
    if (!printable || !stamp.contains('@')) {
        return {};
    }
    return stamp.toByteArray();
}

// RFC 2449 section 8: "[CODE]" or "[CODE/SUB]" at the start of the text after +OK / -ERR.
QByteArray findResponseCode(QByteArrayView text)
{
    if (!text.startsWith('[')) {
        return {};
    }
    const qsizetype close = text.indexOf(']');
    // Catches both a missing ']' (-1) and an empty "[]" (1).
    if (close < 2) {
        return {};
    }
    // "[IN-USE] busy" gives close 7 and "IN-USE"; "[sys/temp]" gives "SYS/TEMP".
    return text.sliced(1, close - 1).toByteArray().toUpper();
}

} // namespace

Pop3Protocol::Pop3Protocol(bool tls) : m_tls(tls)
{
    // The greeting counts as a command on the wire with zero bytes, so the first line is matched
    // to it and takeOutgoing() writes nothing until it is answered.
    m_inFlight.push_back({{Kind::Greeting, {}}, 0});
}

void Pop3Protocol::setState(State state)
{
    m_state = state;
    // Once the conversation is over, queued commands are never written, so they are dropped along
    // with their byte count.
    if (state == State::Broken || state == State::Closed) {
        m_queue.clear();
        m_queuedBytes = 0;
    }
}

// Clears every parse state and the unread input; parse() checks the state after each step and
// stops.
void Pop3Protocol::breakProtocol(Fault why)
{
    m_peerFault = why;
    m_inBody = false;
    m_dropping = false;
    m_dropLineRest = false;
    m_reply = {};
    m_buffer.clear();
    m_lineStart = 0;
    m_scanFrom = 0;
    setState(State::Broken);
}

void Pop3Protocol::feed(QByteArrayView bytes)
{
    if (bytes.isEmpty() || m_state == State::Broken || m_state == State::Closed) {
        return;
    }
    // Bytes fed while waiting for the handshake are not buffered: they break the protocol at once.
    if (m_state == State::StartTls) {
        // RFC 2595 section 4: anything after the +OK to STLS and before the handshake could be an
        // attacker's injected reply.
        breakProtocol(Fault::DataBeforeTls);
        return;
    }
    m_buffer.append(bytes);
    parse();
}

void Pop3Protocol::parse()
{
    while (m_state != State::Broken && m_state != State::Closed) {
        // Scanning resumes where the previous call stopped, so a long line arriving in small
        // pieces is not searched again from its start.
        const qsizetype newline = m_buffer.indexOf('\n', m_scanFrom);
        if (newline < 0) {
            m_scanFrom = m_buffer.size();
            // The line was already cut at the bound, so whatever arrives before its LF is thrown
            // away and the buffer never grows.
            if (m_dropLineRest) {
                m_buffer.truncate(m_lineStart);
                m_scanFrom = m_lineStart;
            } else if (m_buffer.size() - m_lineStart > lineLimit() + 1) {
                // + 1: the CR of a line at the limit may arrive before its LF.
                if (!overlong(QByteArrayView(m_buffer).sliced(m_lineStart))) {
                    break;
                }
                // An overlong partial line in a TOP body is dropped up to its end without waiting
                // for the LF.
                m_dropLineRest = true;
                m_buffer.truncate(m_lineStart);
                m_scanFrom = m_lineStart;
            }
            break;
        }
        // A view into m_buffer; it stays valid only until the buffer is compacted at the end of
        // parse().
        QByteArrayView line(m_buffer.constData() + m_lineStart, newline - m_lineStart);
        if (line.endsWith('\r')) {
            line.chop(1);
        }
        // Advanced before the line is handled, so a reply that breaks or closes the protocol
        // leaves no half-consumed line.
        m_lineStart = newline + 1;
        m_scanFrom = m_lineStart;
        // This is the tail of a line that was already dropped.
        if (m_dropLineRest) {
            m_dropLineRest = false;
            continue;
        }
        // A complete line past its bound takes the same path as a partial one: a broken protocol,
        // or for TOP a kept prefix and the rest dropped.
        if (line.size() > lineLimit()) {
            if (!overlong(line)) {
                break;
            }
            continue;
        }
        handleLine(line);
        // More bytes already buffered after the +OK to STLS break the protocol, as they would be
        // read before the handshake.
        if (m_state == State::StartTls && m_lineStart < m_buffer.size()) {
            breakProtocol(Fault::DataBeforeTls);
        }
        if (m_state == State::StartTls) {
            break;
        }
    }
    // After QUIT's reply or a -ERR greeting, nothing further is parsed, so the remaining input
    // goes.
    if (m_state == State::Closed) {
        m_buffer.clear();
        m_lineStart = 0;
        m_scanFrom = 0;
        return;
    }
    // Compaction: consumed lines leave the buffer and both offsets shift, so only the unfinished
    // line stays.
    m_buffer.remove(0, m_lineStart);
    m_scanFrom -= m_lineStart;
    m_lineStart = 0;
}

qsizetype Pop3Protocol::lineLimit() const
{
    if (m_dropping) {
        return 1; // only the terminating "." still matters
    }
    // The remaining room in the current body, for example 65536 - 65000 = 536 for CAPA. It can
    // fall below zero once a line at the limit has been counted with its CRLF.
    return m_inBody ? m_bodyLimit - m_bodyBytes : MAX_STATUS_LINE;
}

bool Pop3Protocol::overlong(QByteArrayView line)
{
    // A status line over MAX_STATUS_LINE, or any line over the bound of a reply that may not be
    // cut, ends the conversation.
    if (!m_inBody) {
        breakProtocol(Fault::LineTooLong);
        return false;
    }
    if (m_inFlight.front().command.kind != Kind::Top) {
        breakProtocol(Fault::ReplyTooLong);
        return false;
    }
    // A poison header: what fits is kept, the rest of the reply goes.
    if (!m_dropping) {
        // The max guards a remainder that has gone negative; after this the reply is marked
        // truncated and later lines are only read.
        storeBodyLine(line.first(std::max<qsizetype>(0, lineLimit())));
        m_dropping = true;
        m_reply.truncated = true;
    }
    return true;
}

qsizetype Pop3Protocol::bodyLimit(const Pop3Command& command) const
{
    switch (command.kind) {
    case Kind::Capa:
        return MAX_CAPA_REPLY;
    case Kind::Top:
        return MAX_HEADER_REPLY;
    case Kind::Uidl:
    case Kind::List:
        // The listing bound follows STAT's count when it is known. 100 messages give 4096 + 100 *
        // 96 = 13696 bytes. From 699050 messages upward the plain 64 MiB applies, so the product
        // stays small.
        if (m_messageCount && *m_messageCount < MAX_LISTING_REPLY / LISTING_BYTES_PER_MESSAGE) {
            return std::min<qint64>(MAX_LISTING_REPLY, 4096 + *m_messageCount * LISTING_BYTES_PER_MESSAGE);
        }
        return MAX_LISTING_REPLY;
    default:
        return 0;
    }
}

void Pop3Protocol::handleLine(QByteArrayView line)
{
    // A line with nothing on the wire to answer: even the greeting is held in m_inFlight.
    if (m_inFlight.empty()) {
        breakProtocol(Fault::UnaskedReply);
        return;
    }
    if (!m_inBody) {
        handleStatusLine(line);
        return;
    }
    // Compared after the CR is removed and before unstuffing, so a body line ".." is kept as "."
    // and never ends the reply.
    if (line == ".") {
        m_inBody = false;
        m_dropping = false;
        completeReply();
        return;
    }
    // While dropping, lines are still read up to the ".", but none is stored.
    if (!m_dropping) {
        storeBodyLine(line);
    }
}

void Pop3Protocol::storeBodyLine(QByteArrayView line)
{
    // RFC 1939 section 3: a line starting with the termination octet has it stripped.
    if (line.startsWith('.')) {
        line = line.sliced(1);
    }
    // Counted as on the wire after unstuffing, with 2 for CRLF: "..x" is stored as ".x" and counts
    // 4.
    m_bodyBytes += line.size() + 2;
    m_reply.lines.append(line.toByteArray());
}

void Pop3Protocol::handleStatusLine(QByteArrayView line)
{
    const Pop3Command& command = m_inFlight.front().command;
    QByteArrayView rest;
    // Needs a space or the line's end after the indicator, so "+OKAY" is not accepted as +OK.
    if (line.startsWith("+OK") && (line.size() == 3 || line[3] == ' ')) {
        m_reply.ok = true;
        rest = line.sliced(3);
    } else if (line.startsWith("-ERR") && (line.size() == 4 || line[4] == ' ')) {
        m_reply.ok = false;
        rest = line.sliced(4);
    } else if (isAuthExchange(command.kind) && line.startsWith('+') && (line.size() == 1 || line[1] == ' ')) {
        m_reply.continuation = true;
        rest = line.sliced(1);
    } else {
        breakProtocol(Fault::NotAStatusLine);
        return;
    }
    rest = rest.trimmed();
    m_reply.command = command;
    // The reply keeps the command's kind, but a secret argument is cleared.
    if (isSecret(command.kind)) {
        m_reply.command.argument.clear();
    }
    m_reply.text = rest.toByteArray();
    // A continuation's text is a base64 challenge, so no response code is looked for in it.
    m_reply.responseCode = m_reply.continuation ? QByteArray() : findResponseCode(rest);
    // Only +OK opens a body; -ERR is always one line, even to CAPA or TOP.
    if (m_reply.ok && isMultiLine(command)) {
        m_inBody = true;
        m_bodyBytes = 0;
        m_bodyLimit = bodyLimit(command);
        return;
    }
    completeReply();
}

void Pop3Protocol::completeReply()
{
    const InFlight done = m_inFlight.front();
    m_inFlight.pop_front();
    m_inFlightBytes -= done.bytes;
    Pop3Reply reply = std::move(m_reply);
    m_reply = {};

    switch (done.command.kind) {
    case Kind::Greeting:
        // A -ERR greeting is delivered and then closes the protocol; the timestamp is never read.
        if (!reply.ok) {
            m_replies.push_back(std::move(reply));
            setState(State::Closed);
            return;
        }
        // Taken only from a +OK greeting; APOP is possible only when this is non-empty.
        m_apopTimestamp = findTimestamp(reply.text);
        setState(State::Authorization);
        break;
    case Kind::Capa:
        // A -ERR to CAPA resets every capability, pipelining and those taken in by
        // assumeCapabilities() included.
        m_capabilities = reply.ok ? parseCapabilities(reply.lines) : Pop3Capabilities{};
        break;
    case Kind::Stls:
        // Cleared on either answer; a -ERR leaves the state in AUTHORIZATION, so other commands
        // may be sent again.
        m_stlsPending = false;
        if (reply.ok) {
            setState(State::StartTls);
        }
        break;
    case Kind::Pass:
    case Kind::Apop:
    case Kind::Auth:
    case Kind::AuthResponse:
        // USER is not in this list: only the second step of a login, or AUTH, enters TRANSACTION.
        if (reply.ok) {
            setState(State::Transaction);
        }
        // After a continuation, checkSend() accepts nothing but an AuthResponse; +OK or -ERR lift
        // that rule.
        m_awaitingResponse = reply.continuation;
        break;
    case Kind::Stat:
        if (reply.ok) {
            const QList<QByteArray> words = reply.text.split(' ');
            const std::optional<qint64> count = parseNumber(words.value(0));
            // "+OK 2 320" sets the count to 2. A missing or non-numeric field breaks the protocol
            // before the reply is delivered.
            if (words.size() < 2 || !count || !parseNumber(words.value(1))) {
                breakProtocol(Fault::BadStat);
                return;
            }
            m_messageCount = count;
        }
        break;
    case Kind::Quit:
        // QUIT's reply is delivered even when it is -ERR, and then the protocol closes.
        m_replies.push_back(std::move(reply));
        setState(State::Closed);
        return;
    default:
        break;
    }
    m_replies.push_back(std::move(reply));
}

std::optional<Pop3Reply> Pop3Protocol::nextReply()
{
    // Replies come out in the order their commands went on the wire.
    if (m_replies.empty()) {
        return std::nullopt;
    }
    Pop3Reply reply = std::move(m_replies.front());
    m_replies.pop_front();
    return reply;
}

Pop3Protocol::Misuse Pop3Protocol::checkSend(const Pop3Command& command) const
{
    // The checks run in a fixed order, and a refusal changes nothing, so the caller may try again
    // later.
    if (m_quitQueued || m_state == State::Closed || m_state == State::Broken) {
        return Misuse::Finished;
    }
    const CommandRow& r = row(command.kind);
    // The greeting is waited for, never sent.
    if (command.kind == Kind::Greeting) {
        return Misuse::BadArgument;
    }
    const QByteArray& arg = command.argument;
    // A CR, LF or NUL in an argument is refused, so one command can never write a second line.
    if ((r.argument == Argument::Required && arg.isEmpty()) || (r.argument == Argument::None && !arg.isEmpty()) ||
        arg.contains('\r') || arg.contains('\n') || arg.contains('\0')) {
        return Misuse::BadArgument;
    }
    // Once STLS is queued, every command is refused until its reply, and after a +OK until
    // tlsEstablished().
    if (m_state == State::StartTls || m_stlsPending) {
        return Misuse::WrongState;
    }
    // Whatever the client writes after a continuation is read as its response.
    if (m_awaitingResponse != (command.kind == Kind::AuthResponse)) {
        return Misuse::WrongState;
    }
    switch (command.kind) {
    case Kind::Stls:
        // RFC 2595 section 4: only in AUTHORIZATION, once, and with nothing else outstanding.
        return m_state == State::Authorization && !m_tls && !hasPending() ? Misuse::None : Misuse::WrongState;
    case Kind::User:
    case Kind::Pass:
    case Kind::Apop:
    case Kind::Auth:
        // Login commands are accepted before the greeting as well; takeOutgoing() holds them until
        // it arrives.
        return m_state == State::Greeting || m_state == State::Authorization ? Misuse::None : Misuse::WrongState;
    case Kind::Stat:
    case Kind::Uidl:
    case Kind::List:
    case Kind::Top:
    case Kind::Dele:
    case Kind::Rset:
        // Never queued behind PASS or APOP, not even with PIPELINING: some servers (Courier) hand the
        // connection to another program once the login succeeds, and what was read ahead of that is lost.
        return m_state == State::Transaction ? Misuse::None : Misuse::WrongState;
    default:
        // CAPA, NOOP, UTF8, QUIT and an AuthResponse that has already passed the checks above are
        // allowed in any open state.
        return Misuse::None;
    }
}

Pop3Protocol::Misuse Pop3Protocol::send(const Pop3Command& command)
{
    const Misuse misuse = checkSend(command);
    if (misuse != Misuse::None) {
        return misuse;
    }
    m_queue.push_back(command);
    // The encoded length is counted here and again by takeOutgoing(), so m_queuedBytes matches
    // what will be written.
    m_queuedBytes += encode(command).size();
    m_quitQueued = m_quitQueued || command.kind == Kind::Quit;
    m_stlsPending = m_stlsPending || command.kind == Kind::Stls;
    // Queuing the response lifts the wait; dropQueued() restores it if that response is dropped
    // before it is written.
    m_awaitingResponse = m_awaitingResponse && command.kind != Kind::AuthResponse;
    return Misuse::None;
}

QByteArray Pop3Protocol::takeOutgoing()
{
    QByteArray out;
    // Nothing is written before the handshake, or after the conversation ends or breaks.
    if (m_state == State::Broken || m_state == State::StartTls || m_state == State::Closed) {
        return out;
    }
    // RFC 2449 section 6.6: pipelining only once the server said so (or an earlier CAPA did). Nothing is
    // sent before the greeting, and STLS waits for an empty wire and then stops everything behind it.
    const bool pipelining =
        (m_state == State::Transaction || m_state == State::Authorization) && m_capabilities.pipelining;
    while (!m_queue.empty()) {
        QByteArray line = encode(m_queue.front());
        // The first command always goes when the wire is empty, even one longer than the window.
        // Without pipelining, a command waits for every earlier reply.
        if (!m_inFlight.empty() && (!pipelining || m_inFlightBytes + line.size() > PIPELINE_WINDOW)) {
            break;
        }
        // Counted only when written: a DELE sets the flag and a later RSET clears it.
        if (m_queue.front().kind == Kind::Dele || m_queue.front().kind == Kind::Rset) {
            m_deletionsSent = m_queue.front().kind == Kind::Dele;
        }
        m_inFlight.push_back({std::move(m_queue.front()), line.size()});
        m_inFlightBytes += line.size();
        m_queuedBytes -= line.size();
        m_queue.pop_front();
        out += line;
    }
    return out;
}

Pop3Protocol::Misuse Pop3Protocol::tlsEstablished()
{
    // Only after a +OK to STLS; the state returns to AUTHORIZATION, so a new CAPA may be sent.
    if (m_state != State::StartTls) {
        return Misuse::WrongState;
    }
    m_tls = true;
    // RFC 2595 section 4: what was learnt before TLS is forgotten.
    m_capabilities = {};
    m_apopTimestamp.clear();
    setState(State::Authorization);
    return Misuse::None;
}

Pop3Protocol::Misuse Pop3Protocol::assumeCapabilities(const Pop3Capabilities& capabilities)
{
    // Refused while STLS is pending, so capabilities from the plain side cannot be set once the
    // switch to TLS has begun.
    if (m_state != State::Authorization || m_stlsPending) {
        return Misuse::WrongState;
    }
    m_capabilities = capabilities;
    return Misuse::None;
}

Pop3Protocol::State Pop3Protocol::state() const
{
    return m_state;
}

bool Pop3Protocol::isTls() const
{
    return m_tls;
}

Fault Pop3Protocol::peerFault() const
{
    return m_peerFault;
}

const Pop3Capabilities& Pop3Protocol::capabilities() const
{
    return m_capabilities;
}

QByteArray Pop3Protocol::apopTimestamp() const
{
    return m_apopTimestamp;
}

std::optional<qint64> Pop3Protocol::messageCount() const
{
    return m_messageCount;
}

bool Pop3Protocol::hasPending() const
{
    return !m_queue.empty() || !m_inFlight.empty();
}

bool Pop3Protocol::quitQueued() const
{
    return m_quitQueued;
}

bool Pop3Protocol::deletionsSent() const
{
    return m_deletionsSent;
}

void Pop3Protocol::dropQueued()
{
    // Both flags are recomputed from what is on the wire, because the QUIT or STLS that set them
    // may have been in the dropped queue.
    m_quitQueued = std::any_of(m_inFlight.begin(), m_inFlight.end(),
                               [](const InFlight& sent) { return sent.command.kind == Kind::Quit; });
    m_stlsPending = std::any_of(m_inFlight.begin(), m_inFlight.end(),
                                [](const InFlight& sent) { return sent.command.kind == Kind::Stls; });
    // A dropped response means the continuation still waits for one.
    m_awaitingResponse = m_awaitingResponse || std::any_of(m_queue.begin(), m_queue.end(), [](const Pop3Command& c) {
                             return c.kind == Kind::AuthResponse;
                         });
    m_queue.clear();
    m_queuedBytes = 0;
}

bool Pop3Protocol::wantsCommands() const
{
    if (m_state == State::Broken || m_state == State::Closed || m_quitQueued) {
        return false;
    }
    // Only in TRANSACTION does this follow the window; in AUTHORIZATION it stays lock-step even
    // with PIPELINING.
    if (m_state == State::Transaction && m_capabilities.pipelining) {
        return m_inFlightBytes + m_queuedBytes < PIPELINE_WINDOW;
    }
    return m_queue.empty() && m_inFlight.empty();
}

qsizetype Pop3Protocol::bytesInFlight() const
{
    return m_inFlightBytes;
}

qsizetype Pop3Protocol::bufferedBytes() const
{
    return m_buffer.size();
}

bool Pop3Protocol::isMultiLine(const Pop3Command& command)
{
    const CommandRow& r = row(command.kind);
    // LIST with no argument is multi-line; TOP "5 0" is too; LIST "3" is not.
    return command.argument.isEmpty() ? r.multiLineWithout : r.multiLineWithArgument;
}

QByteArray Pop3Protocol::apopDigest(QByteArrayView timestamp, QByteArrayView secret)
{
    QCryptographicHash md5(QCryptographicHash::Md5);
    // The digest is MD5 over the timestamp, brackets included, followed by the secret, returned as
    // lower-case hex.
    md5.addData(timestamp);
    md5.addData(secret);
    return md5.result().toHex();
}

std::optional<qint64> Pop3Protocol::parseNumber(QByteArrayView text)
{
    // At most 18 digits, so the value fits qint64 with no overflow check; "", "+5" and " 5" are
    // refused.
    if (text.isEmpty() || text.size() > 18) {
        return std::nullopt;
    }
    qint64 value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + (c - '0');
    }
    return value;
}

std::optional<std::pair<qint64, QByteArray>> Pop3Protocol::parseListing(QByteArrayView line)
{
    const QByteArrayView trimmed = line.trimmed();
    const qsizetype space = trimmed.indexOf(' ');
    if (space < 0) {
        return std::nullopt;
    }
    const std::optional<qint64> number = parseNumber(trimmed.first(space));
    // RFC 1939 lets a server add more after the size in a scan listing; only the first word counts.
    QByteArrayView rest = trimmed.sliced(space + 1).trimmed();
    const qsizetype end = rest.indexOf(' ');
    if (end >= 0) {
        rest = rest.first(end);
    }
    // "1 abc extra" gives (1, "abc"); a line with one word, or a non-numeric first word, gives
    // nothing.
    if (!number || rest.isEmpty()) {
        return std::nullopt;
    }
    return std::pair{*number, rest.toByteArray()};
}

} // namespace posterak::pop3
