// Arbitrary bytes from a server, fed to the POP3 protocol core in pieces of every size while a
// client logs in and reads a mailbox, either by a fixed script or through the login dialogue. The core
// must not crash, hang or leak, must keep its buffers bounded, and must never hand a secret back or send
// after the server broke the protocol; the dialogue must never let the login out in the clear to a server
// that must be spoken to over TLS.
#include "base/pop3/CapabilityCache.h"
#include "base/pop3/HeaderDecoder.h"
#include "base/pop3/Pop3Login.h"
#include "base/pop3/Pop3Protocol.h"

#include <QByteArrayList>
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace Qt::StringLiterals;
using posterak::pop3::AuthMethod;
using posterak::pop3::CapabilityCache;
using posterak::pop3::decodeHeader;
using posterak::pop3::Pop3Command;
using posterak::pop3::Pop3Login;
using posterak::pop3::Pop3Protocol;
using posterak::pop3::ServerAddress;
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

// After the login: what a listing and a deletion ask.
const std::array<Pop3Command, 6> MAILBOX{{
    {Kind::Stat, {}},
    {Kind::Uidl, "1"},
    {Kind::Uidl, {}},
    {Kind::Top, "1 0"},
    {Kind::Dele, "1"},
    {Kind::Quit, {}},
}};

void checkReplies(Pop3Protocol& protocol)
{
    while (auto reply = protocol.nextReply()) {
        require(reply->text.size() <= Pop3Protocol::MAX_STATUS_LINE, "status line over its bound");
        if (reply->command.kind == Kind::Pass || reply->command.kind == Kind::Apop ||
            reply->command.kind == Kind::Auth || reply->command.kind == Kind::AuthResponse) {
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

// The login dialogue drives the core: a "host" server that must be spoken to over TLS (or a pop3s:// one),
// with a password or an OAuth2 token, and the mailbox's commands once it is logged in.
void throughLogin(bool tls, bool oauth, const std::uint8_t* data, std::size_t size, std::size_t piece)
{
    const auto address = ServerAddress::parse(tls ? u"pop3s://mail.example.cz"_s : u"mail.example.cz"_s);
    Pop3Protocol protocol(tls);
    CapabilityCache cache;
    const AuthMethod method = oauth ? AuthMethod::OAuth2 : AuthMethod::Password;
    Pop3Login login(protocol, {address.value(), "joe", "secret", true, method}, &cache);
    bool loggedIn = false;
    std::size_t next = 0;
    for (std::size_t offset = 1; offset < size; offset += piece) {
        if (loggedIn) {
            sendWhatFits(protocol, MAILBOX, next);
        }
        const QByteArray outgoing = protocol.takeOutgoing();
        require(protocol.isTls() || (!outgoing.contains("PASS ") && !outgoing.contains("USER ") &&
                                     !outgoing.contains("APOP ") && !outgoing.contains("AUTH ")),
                "a login in the clear to a server once seen with TLS");
        require(loggedIn || (!outgoing.contains("STAT") && !outgoing.contains("DELE")),
                "a mailbox command before the login's +OK");
        const std::size_t length = std::min(piece, size - offset);
        protocol.feed(QByteArrayView(reinterpret_cast<const char*>(data + offset), static_cast<qsizetype>(length)));
        while (auto reply = protocol.nextReply()) {
            if (!login.ownsReply(*reply)) {
                continue;
            }
            Pop3Login::Action action = login.handle(*reply);
            if (action == Pop3Login::Action::StartTls) {
                action = login.tlsEstablished();
            }
            loggedIn = loggedIn || action == Pop3Login::Action::LoggedIn;
            if (action == Pop3Login::Action::Failed) {
                require(!login.error().text.contains(u"secret"_s), "an error holds the password");
                return;
            }
        }
        require(protocol.bufferedBytes() <= Pop3Protocol::MAX_LISTING_REPLY + static_cast<qsizetype>(piece),
                "the read buffer past its bound");
    }
}

// The first byte chooses the connection (TLS from the start or not), the login (USER, APOP, or the login
// dialogue with a password or a token) and the size of the pieces the server's bytes arrive in; the rest is what the
// server sends.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) {
        return 0;
    }
    const bool tls = (data[0] & 1) != 0;
    const bool apop = (data[0] & 2) != 0;
    const std::size_t piece = 1 + (data[0] >> 3);
    if ((data[0] & 4) != 0) {
        throughLogin(tls, apop, data, size, piece);
        return 0;
    }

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
