#include "base/pop3/ListOperation.h"

#include "base/pop3/HeaderDecoder.h"
#include "base/pop3/SessionError.h"

namespace posterak::pop3 {

using Kind = Pop3Command::Kind;

QList<Pop3Command> ListOperation::opening() const
{
    // UIDL goes also to a server whose CAPA did not list it: a -ERR only leaves the uids empty.
    return {{Kind::Stat, {}}, {Kind::Uidl, {}}, {Kind::List, {}}};
}

std::optional<Pop3Command> ListOperation::generated()
{
    if (m_nextTop > m_messages.size()) {
        return std::nullopt;
    }
    return Pop3Command{Kind::Top, QByteArray::number(m_nextTop++) + " 0"};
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
        if (messageCount() == 0) {
            setComplete();
        }
        queueLast({Kind::Quit, {}});
        return;
    case Kind::Uidl:
        if (reply.ok) {
            const QHash<QString, qint64> numbers = readUidl(reply);
            for (auto it = numbers.cbegin(); it != numbers.cend(); ++it) {
                if (it.value() >= 1) {
                    m_messages[it.value() - 1].uid = it.key();
                }
            }
        }
        return;
    case Kind::List:
        if (!reply.ok) {
            fail(sessionError(ErrorCode::Protocol, Fault::ListRefused, reply.text));
            return;
        }
        for (const QByteArray& line : reply.lines) {
            const auto entry = Pop3Protocol::parseListing(line);
            const std::optional<qint64> size = entry ? Pop3Protocol::parseNumber(entry->second) : std::nullopt;
            if (size && entry->first >= 1 && entry->first <= m_messages.size()) {
                m_messages[entry->first - 1].size = *size;
            }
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
        }
        if (number == m_messages.size()) {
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
