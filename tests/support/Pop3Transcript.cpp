/*
 * Plays scripted POP3 exchanges through a Pop3Protocol without a socket. The step makers build
 * TranscriptStep values, and play() walks them in order: it feeds server bytes, compares what the
 * client wrote, sends the test's own commands and hands each finished reply to the driver.
 * describeReply() flattens a reply into one comparable line, and capabilitiesOf() runs a fresh
 * parser through a greeting and a CAPA exchange to read the result.
 */
#include "Pop3Transcript.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace posterak::testing {

using pop3::Pop3Command;
using pop3::Pop3Protocol;

TranscriptStep server(QByteArray bytes)
{
    return {TranscriptStep::Type::Server, std::move(bytes), {}, 0};
}

TranscriptStep client(QByteArray bytes)
{
    return {TranscriptStep::Type::Client, std::move(bytes), {}, 0};
}

TranscriptStep command(Pop3Command::Kind kind, QByteArray argument)
{
    return {TranscriptStep::Type::Command, {}, {kind, std::move(argument)}, 0};
}

TranscriptStep event(int which)
{
    return {TranscriptStep::Type::Event, {}, {}, which};
}

QString feedingName(Feeding feeding)
{
    switch (feeding) {
    case Feeding::Whole:
        return u"whole"_s;
    case Feeding::ByteByByte:
        return u"byte by byte"_s;
    case Feeding::TrailingBytes:
        return u"with trailing bytes"_s;
    }
    return {};
}

QString play(Pop3Protocol& protocol, const Transcript& transcript, Feeding feeding, const TranscriptDriver& driver)
{
    // Index of the last Server step, the only one TrailingBytes extends; it stays -1 when the
    // transcript has none, and then nothing is appended.
    qsizetype lastServer = -1;
    for (qsizetype i = 0; i < transcript.size(); ++i) {
        if (transcript[i].type == TranscriptStep::Type::Server) {
            lastServer = i;
        }
    }
    const auto where = [feeding](qsizetype step) { return u"step %1 (%2)"_s.arg(step).arg(feedingName(feeding)); };
    const auto shown = [](const QByteArray& bytes) {
        return QString::fromLatin1(bytes).replace(u"\r"_s, u"\\r"_s).replace(u"\n"_s, u"\\n"_s);
    };
    // False once a callback of the driver failed.
    const auto drain = [&] {
        // Takes every reply the bytes fed so far completed, before any later byte is fed; with no
        // reply callback the replies are still taken, then dropped.
        while (std::optional<pop3::Pop3Reply> reply = protocol.nextReply()) {
            if (driver.reply) {
                driver.reply(*reply);
                if (QTest::currentTestFailed()) {
                    return false;
                }
            }
        }
        return true;
    };

    for (qsizetype i = 0; i < transcript.size(); ++i) {
        const TranscriptStep& step = transcript[i];
        switch (step.type) {
        case TranscriptStep::Type::Server: {
            QByteArray bytes = step.bytes;
            // The appended start of a reply has no line end, so no reply can complete from it, and
            // every expectation must hold as in the other feedings.
            if (feeding == Feeding::TrailingBytes && i == lastServer) {
                bytes += "+OK this line has no end";
            }
            if (feeding == Feeding::ByteByByte) {
                // Feeding one byte at a time and draining after each one checks that a reply is
                // handed over at the very byte that completes it.
                for (const char c : std::as_const(bytes)) {
                    protocol.feed(QByteArrayView(&c, 1));
                    if (!drain()) {
                        return where(i) + u": the driver failed"_s;
                    }
                }
            } else {
                protocol.feed(bytes);
                if (!drain()) {
                    return where(i) + u": the driver failed"_s;
                }
            }
            break;
        }
        case TranscriptStep::Type::Client: {
            // The bytes compared are what takeOutgoing() returns at this point in the script; an
            // empty Client step expects it to return nothing.
            const QByteArray sent = protocol.takeOutgoing();
            if (sent != step.bytes) {
                return where(i) +
                       u": the client wrote \"%1\", the transcript says \"%2\""_s.arg(shown(sent), shown(step.bytes));
            }
            break;
        }
        case TranscriptStep::Type::Command:
            if (protocol.send(step.command) != Pop3Protocol::Misuse::None) {
                return where(i) + u": the core refused the command"_s;
            }
            break;
        case TranscriptStep::Type::Event:
            if (driver.event) {
                driver.event(step.event);
            }
            // Checked even when there is no event callback, so a failure recorded earlier in the
            // test also stops play here.
            if (QTest::currentTestFailed()) {
                return where(i) + u": the driver failed"_s;
            }
            break;
        }
    }
    return {};
}

QByteArray describeReply(const pop3::Pop3Reply& reply)
{
    using Kind = Pop3Command::Kind;
    static const QList<std::pair<Kind, QByteArray>> names{
        {Kind::Greeting, "GREETING"}, {Kind::Capa, "CAPA"}, {Kind::Stls, "STLS"}, {Kind::User, "USER"},
        {Kind::Pass, "PASS"},         {Kind::Apop, "APOP"}, {Kind::Auth, "AUTH"}, {Kind::AuthResponse, "RESPONSE"},
        {Kind::Stat, "STAT"},         {Kind::Uidl, "UIDL"}, {Kind::List, "LIST"}, {Kind::Top, "TOP"},
        {Kind::Dele, "DELE"},         {Kind::Noop, "NOOP"}, {Kind::Rset, "RSET"}, {Kind::Utf8, "UTF8"},
        {Kind::Quit, "QUIT"}};
    // A kind missing from the table is shown as "?".
    QByteArray out = "?";
    for (const auto& [kind, name] : names) {
        if (kind == reply.command.kind) {
            out = name;
        }
    }
    // A continuation shows "+" whatever ok says; e.g. an AUTH continuation with the text abc
    // becomes "AUTH + abc".
    out += reply.continuation ? " +" : reply.ok ? " ok" : " err";
    if (!reply.responseCode.isEmpty()) {
        out += " [" + reply.responseCode + "]";
    }
    out += " " + reply.text;
    if (!reply.lines.isEmpty()) {
        out += " {" + reply.lines.join('|') + "}";
    }
    return out;
}

pop3::Pop3Capabilities capabilitiesOf(const QByteArray& lines)
{
    Pop3Protocol parser;
    // The greeting is fed first so that the CAPA is sent in an opened session; the result of
    // send() is not checked.
    parser.feed("+OK\r\n");
    static_cast<void>(parser.send({Pop3Command::Kind::Capa, {}}));
    // The written CAPA line is discarded; only the parsed reply is used.
    parser.takeOutgoing();
    // The lone dot line closes the multi-line CAPA reply.
    parser.feed("+OK\r\n" + lines + "\r\n.\r\n");
    return parser.capabilities();
}

} // namespace posterak::testing
