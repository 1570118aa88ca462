#pragma once

#include "base/pop3/Pop3Protocol.h"

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QString>
#include <array>
#include <functional>

namespace posterak::testing {

// A POP3 conversation as the wire sees it, for the layers that speak without a socket (the protocol core, the
// login, the mailbox operations, the goodbye): what the server sends, and the exact bytes the client must have
// written at that point. Steps of the test's own (a command it sends itself, a TLS handshake, the end of the
// session) come in between.
struct TranscriptStep
{
    enum class Type {
        Server,  // bytes the server sends
        Client,  // everything the client writes now, exactly these bytes (none: it must write nothing)
        Command, // the test sends this command through the protocol core itself
        Event,   // the test's driver does its own thing here; `event` says which
    };
    Type type = Type::Server;
    QByteArray bytes;
    pop3::Pop3Command command;
    int event = 0;
};

using Transcript = QList<TranscriptStep>;

TranscriptStep server(QByteArray bytes);
TranscriptStep client(QByteArray bytes);
TranscriptStep command(pop3::Pop3Command::Kind kind, QByteArray argument = {});
TranscriptStep event(int which);

// Every transcript is played three ways: the server's bytes whole, one byte at a time, and with the start of a
// reply that never ends behind the last of them, which must change nothing.
enum class Feeding {
    Whole,
    ByteByByte,
    TrailingBytes,
};
inline constexpr std::array<Feeding, 3> EVERY_FEEDING{Feeding::Whole, Feeding::ByteByByte, Feeding::TrailingBytes};
QString feedingName(Feeding feeding);

// What the test does with the core's replies and its own events. A callback may use QVERIFY and QCOMPARE:
// play() stops at the first failure.
struct TranscriptDriver
{
    std::function<void(const pop3::Pop3Reply&)> reply; // each reply as soon as it is complete; unset: dropped
    std::function<void(int)> event;
};

// Plays the transcript through the core: each Server step fed as `feeding` says, every reply handed to the
// driver as soon as the bytes complete it, each Client step compared with what the core writes then. Returns
// the first step that did not go as written, or an empty text when every step did.
QString play(pop3::Pop3Protocol& protocol, const Transcript& transcript, Feeding feeding,
             const TranscriptDriver& driver = {});

// A reply in a line to compare with: "KIND ok|err|+ [code] text {line|line}", KIND the command it answers
// ("GREETING" for the greeting, "RESPONSE" for the client's line in an AUTH exchange).
QByteArray describeReply(const pop3::Pop3Reply& reply);

// The capabilities a CAPA reply with these lines (CR LF between them) gives.
pop3::Pop3Capabilities capabilitiesOf(const QByteArray& lines);

} // namespace posterak::testing

Q_DECLARE_METATYPE(posterak::testing::Transcript)
