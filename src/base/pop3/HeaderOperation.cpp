/*
 * Reads one message's header after checking that the number still belongs to the wanted unique id.
 * STAT goes first, with UIDL n beside it when the message has both an id and a number. A matching
 * UIDL n reply fetches at once; a miss falls back to the whole UIDL listing. A message without an
 * id is taken by its number once STAT shows it is in range. fetch() then asks LIST n for the size,
 * TOP n 0 for the header and QUIT last; the TOP reply fills m_header and completes the operation,
 * and any refusal fails it with an error that result() returns.
 */
#include "base/pop3/HeaderOperation.h"

#include "base/pop3/HeaderDecoder.h"
#include "base/pop3/SessionError.h"
#include "base/text/DisplayText.h"

#include <limits>

namespace posterak::pop3 {

using Kind = Pop3Command::Kind;

HeaderOperation::HeaderOperation(MessageRef wanted) : m_wanted(std::move(wanted))
{
}

bool HeaderOperation::checksNumberFirst() const
{
    // POP3 numbers messages from 1, and without a unique id there is nothing for UIDL n to
    // confirm.
    return !m_wanted.uid.isEmpty() && m_wanted.number >= 1;
}

QList<Pop3Command> HeaderOperation::opening() const
{
    // The common case, an unchanged mailbox, needs the one uid and no whole listing.
    if (checksNumberFirst()) {
        return {{Kind::Stat, {}}, {Kind::Uidl, QByteArray::number(m_wanted.number)}};
    }
    return {{Kind::Stat, {}}};
}

void HeaderOperation::fetch(qint64 number)
{
    queue({Kind::List, QByteArray::number(number)});
    queue({Kind::Top, QByteArray::number(number) + " 0"});
    queueLast({Kind::Quit, {}});
}

void HeaderOperation::onReply(const Pop3Reply& reply)
{
    switch (reply.command.kind) {
    case Kind::Stat:
        if (!takeCount(reply, std::numeric_limits<int>::max())) {
            return;
        }
        if (m_wanted.uid.isEmpty()) {
            if (m_wanted.number < 1 || m_wanted.number > messageCount()) {
                fail(sessionError(ErrorCode::NoSuchMessage));
                return;
            }
            fetch(m_wanted.number);
            return;
        }
        // With a number, UIDL of that one went out with STAT; its reply decides.
        if (!checksNumberFirst()) {
            queue({Kind::Uidl, {}});
        }
        return;
    case Kind::Uidl: {
        // UIDL with an argument is the per-number check. A refused reply, an unparsable line,
        // another number or another id all send the whole listing rather than fail, because the
        // message may only have moved. Example: with number 3 and id x wanted, after another
        // client deleted message 2, UIDL 3 names another id and the listing finds x at 2.
        if (!reply.command.argument.isEmpty()) {
            const auto entry = reply.ok ? Pop3Protocol::parseListing(reply.text) : std::nullopt;
            if (entry && entry->first == m_wanted.number && uidOf(entry->second) == m_wanted.uid) {
                fetch(m_wanted.number);
                return;
            }
            queue({Kind::Uidl, {}});
            return;
        }
        if (!reply.ok) {
            fail(sessionError(ErrorCode::Protocol, Fault::NoUidl, reply.text));
            return;
        }
        // -1 stands for an id absent from the listing, so any number below 1 means the message is
        // gone.
        const qint64 number = readUidl(reply).value(m_wanted.uid, -1);
        if (number < 1) {
            fail(sessionError(ErrorCode::NoSuchMessage));
            return;
        }
        fetch(number);
        return;
    }
    case Kind::List: {
        if (!reply.ok) {
            fail(sessionError(ErrorCode::NoSuchMessage, Fault::None, reply.text));
            return;
        }
        const auto entry = Pop3Protocol::parseListing(reply.text);
        const std::optional<qint64> size = entry ? Pop3Protocol::parseNumber(entry->second) : std::nullopt;
        if (!size) {
            fail(sessionError(ErrorCode::Protocol, Fault::BadSizeReply));
            return;
        }
        // Rounds up: 0 bytes give 0, 1 to 1024 bytes give 1, and 1025 bytes give 2.
        m_header.sizeKb = (*size + 1023) / 1024;
        return;
    }
    case Kind::Top: {
        if (!reply.ok) {
            fail(sessionError(ErrorCode::NoSuchMessage, Fault::None, reply.text));
            return;
        }
        const DecodedHeader decoded = decodeHeader(headerBlock(reply.lines));
        // decodeHeader keeps up to MAX_FIELD_LENGTH characters, so sender and subject are cut
        // again here to what people read.
        m_header.from = displaytext::cutForReading(decoded.from);
        m_header.subject = displaytext::cutForReading(decoded.subject);
        m_header.date = decoded.date;
        m_header.header = decoded.text;
        setComplete();
        return;
    }
    default:
        return;
    }
}

Result<HeaderInfo> HeaderOperation::result() const
{
    if (failed()) {
        return error();
    }
    return m_header;
}

} // namespace posterak::pop3
