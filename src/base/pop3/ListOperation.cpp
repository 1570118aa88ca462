#include "base/pop3/ListOperation.h"

#include "base/pop3/HeaderDecoder.h"
#include "base/pop3/SessionError.h"

namespace posterak::pop3 {

using Kind = Pop3Command::Kind;

ListOperation::ListOperation(KnownSizes known) : m_known(std::move(known))
{
}

QList<Pop3Command> ListOperation::opening() const
{
    // UIDL goes also to a server whose CAPA did not list it: a -ERR only leaves the uids empty.
    return {{Kind::Stat, {}}, {Kind::Uidl, {}}, {Kind::List, {}}};
}

std::optional<Pop3Command> ListOperation::generated()
{
    if (!m_topsChosen || m_nextTop >= m_tops.size()) {
        return std::nullopt;
    }
    return Pop3Command{Kind::Top, QByteArray::number(m_tops.at(m_nextTop++)) + " 0"};
}

// Without known headers every message is asked for, as soon as STAT has given the count; with them, once UIDL
// and LIST have told which messages they are.
void ListOperation::chooseTops()
{
    m_tops.reserve(m_messages.size());
    for (const MessageSummary& message : std::as_const(m_messages)) {
        const auto known = message.uid.isEmpty() ? m_known.cend() : m_known.constFind(message.uid);
        if (known == m_known.cend() || *known != message.size) {
            m_tops.append(message.number);
        }
    }
    m_topsChosen = true;
    if (m_tops.isEmpty()) {
        setComplete();
    }
    // Only now: QUIT must not leave before the TOP commands it is to follow.
    queueLast({Kind::Quit, {}});
}

void ListOperation::onReply(const Pop3Reply& reply)
{
    switch (reply.command.kind) {
    case Kind::Stat:
        if (!takeCount(reply, MAX_LISTED_MESSAGES)) {
            return;
        }
        giveTime(messageCount());
        m_messages.resize(messageCount());
        for (qsizetype i = 0; i < m_messages.size(); ++i) {
            m_messages[i].number = int(i + 1);
        }
        if (m_known.isEmpty()) {
            chooseTops();
        }
        return;
    case Kind::Uidl:
        if (reply.ok) {
            takeUids(reply, m_messages);
        }
        return;
    case Kind::List:
        if (!reply.ok) {
            fail(sessionError(ErrorCode::Protocol, Fault::ListRefused, reply.text));
            return;
        }
        takeSizes(reply, m_messages);
        if (!m_topsChosen) {
            chooseTops();
        }
        return;
    case Kind::Top: {
        const qint64 number = Pop3Protocol::parseNumber(reply.command.argument.split(' ').value(0)).value_or(0);
        // A message whose header the server will not give stays listed, without sender and subject.
        if (reply.ok && number >= 1 && number <= m_messages.size()) {
            const DecodedHeader decoded = decodeSummary(headerBlock(reply.lines));
            MessageSummary& message = m_messages[number - 1];
            message.from = decoded.from;
            message.subject = decoded.subject;
            message.date = decoded.date;
            message.headerRead = true;
        }
        if (++m_topsAnswered == m_tops.size()) {
            setComplete();
        }
        return;
    }
    default:
        return;
    }
}

Result<QList<MessageSummary>> ListOperation::result() const
{
    if (failed()) {
        return error();
    }
    return m_messages;
}

} // namespace posterak::pop3
