// Arbitrary bytes from a server, fed to the POP3 protocol core in pieces of every size while a
// client logs in and reads a mailbox. The core must not crash, hang or leak, must keep its
// buffers bounded, and must never hand a secret back or send after the server broke the protocol.
#include "base/pop3/HeaderDecoder.h"
#include "base/pop3/Pop3Protocol.h"

#include <QByteArrayList>
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

using posterak::pop3::decodeHeader;
using posterak::pop3::Pop3Command;
using posterak::pop3::Pop3Protocol;
using Kind = Pop3Command::Kind;

namespace {

void require(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "broken rule: %s\n", what);
        std::abort();
    }
}

// What a session sends, in its order; a command the state does not allow is refused by send() and skipped.
const std::array<Pop3Command, 15> USER_LOGIN{{
    {Kind::Capa, {}},
    {Kind::Stls, {}},
    {Kind::Capa, {}},
    {Kind::User, "joe"},
    {Kind::Pass, "secret"},
    {Kind::Stat, {}},
    {Kind::Uidl, {}},
    {Kind::List, {}},
    {Kind::Top, "1 0"},
    {Kind::Top, "2 0"},
    {Kind::Uidl, "1"},
    {Kind::Dele, "1"},
    {Kind::Noop, {}},
    {Kind::Rset, {}},
    {Kind::Quit, {}},
}};
const std::array<Pop3Command, 6> APOP_LOGIN{{
    {Kind::Apop, "joe c4c9334bac560ecc979e58001b3e22fb"},
    {Kind::Stat, {}},
    {Kind::List, "1"},
    {Kind::Top, "1 0"},
    {Kind::Dele, "1"},
    {Kind::Quit, {}},
}};

template <std::size_t N>
void sendWhatFits(Pop3Protocol& protocol, const std::array<Pop3Command, N>& script, std::size_t& next)
{
    while (next < script.size() && protocol.wantsCommands()) {
        (void)protocol.send(script[next++]);
    }
    const QByteArray outgoing = protocol.takeOutgoing();
    require(outgoing.isEmpty() || protocol.state() != Pop3Protocol::State::Broken, "bytes sent after a break");
}

void checkReplies(Pop3Protocol& protocol)
{
    while (auto reply = protocol.nextReply()) {
        require(reply->text.size() <= Pop3Protocol::MAX_STATUS_LINE, "status line over its bound");
        if (reply->command.kind == Kind::Pass || reply->command.kind == Kind::Apop) {
            require(reply->command.argument.isEmpty(), "a reply carries the secret of its command");
        }
        if (reply->command.kind == Kind::Top && reply->ok) {
            (void)decodeHeader(reply->lines.join("\r\n"));
        }
    }
    if (protocol.state() == Pop3Protocol::State::Broken) {
        require(protocol.peerFault() != posterak::pop3::Fault::None, "broken without a reason");
    }
}

} // namespace

// The first byte chooses the connection (TLS from the start or not), the login (USER or APOP) and
// the size of the pieces the server's bytes arrive in; the rest is what the server sends.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) {
        return 0;
    }
    const bool tls = (data[0] & 1) != 0;
    const bool apop = (data[0] & 2) != 0;
    const std::size_t piece = 1 + (data[0] >> 2);

    Pop3Protocol protocol(tls);
    std::size_t next = 0;
    for (std::size_t offset = 1; offset < size; offset += piece) {
        if (apop) {
            sendWhatFits(protocol, APOP_LOGIN, next);
        } else {
            sendWhatFits(protocol, USER_LOGIN, next);
        }
        const std::size_t length = std::min(piece, size - offset);
        protocol.feed(QByteArrayView(reinterpret_cast<const char*>(data + offset), static_cast<qsizetype>(length)));
        checkReplies(protocol);
        if (protocol.state() == Pop3Protocol::State::StartTls) {
            (void)protocol.tlsEstablished();
        }
    }
    return 0;
}
