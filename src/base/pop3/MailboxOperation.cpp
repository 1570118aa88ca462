/*
 * Base of a mailbox operation that does no I/O of its own. nextCommand hands out the head queue
 * first, then whatever a subclass's generated() yields, then the tail queue. handle routes each
 * reply to the subclass's onReply. The state shared with subclasses is the two queues, the first
 * error kept, the completion flag and the count read from STAT, which readUidl uses to bound
 * listing numbers. Once QUIT's reply has arrived or an error is stored, replies are ignored and no
 * command is given out; end turns an outside ending into failure unless the result was already
 * complete.
 */
#include "base/pop3/MailboxOperation.h"

#include "base/pop3/SessionError.h"

#include <QCryptographicHash>
#include <utility>

namespace posterak::pop3 {

using Kind = Pop3Command::Kind;

void MailboxOperation::loggedIn()
{
    m_loggedIn = true;
}

void MailboxOperation::handle(const Pop3Reply& reply)
{
    // Replies that come after QUIT was answered or after a failure are dropped, so a subclass
    // never sees them.
    if (finished()) {
        return;
    }
    // This is set before the subclass runs, so onReply already sees finished() true while it
    // handles QUIT's reply.
    if (reply.command.kind == Kind::Quit) {
        m_quitAnswered = true;
    }
    onReply(reply);
}

std::optional<Pop3Command> MailboxOperation::nextCommand()
{
    if (finished()) {
        return std::nullopt;
    }
    // Drain order is head, then generated(), then tail, so a tail QUIT waits until the subclass
    // stops generating.
    if (!m_head.empty()) {
        Pop3Command next = std::move(m_head.front());
        m_head.pop_front();
        return next;
    }
    if (std::optional<Pop3Command> next = generated()) {
        return next;
    }
    if (!m_tail.empty()) {
        Pop3Command next = std::move(m_tail.front());
        m_tail.pop_front();
        return next;
    }
    return std::nullopt;
}

void MailboxOperation::end(const Error& error)
{
    if (!finished()) {
        onEnd(error);
    }
}

void MailboxOperation::onEnd(const Error& error)
{
    // An abort fails the operation even when its result is complete. Any other ending keeps a
    // complete result by treating the ending as if QUIT had been answered.
    if (!m_complete || error.code == ErrorCode::Aborted) {
        fail(error);
    } else {
        m_quitAnswered = true;
    }
}

bool MailboxOperation::finished() const
{
    return m_quitAnswered || m_error.has_value();
}

bool MailboxOperation::failed() const
{
    return m_error.has_value();
}

const Error& MailboxOperation::error() const
{
    // Only meaningful when failed() is true, since it dereferences the optional.
    return *m_error;
}

qint64 MailboxOperation::takeExtraTime()
{
    // Returns the milliseconds gathered so far and resets them to zero, so each amount is handed
    // out once.
    return std::exchange(m_extraTime, 0);
}

std::optional<Pop3Command> MailboxOperation::generated()
{
    return std::nullopt;
}

void MailboxOperation::queue(const Pop3Command& command)
{
    m_head.push_back(command);
}

void MailboxOperation::queueLast(const Pop3Command& command)
{
    m_tail.push_back(command);
}

void MailboxOperation::fail(const Error& error)
{
    // The first error wins; later failures leave it unchanged.
    if (!m_error) {
        m_error = error;
    }
}

void MailboxOperation::setComplete()
{
    m_complete = true;
}

bool MailboxOperation::isComplete() const
{
    return m_complete;
}

bool MailboxOperation::isLoggedIn() const
{
    return m_loggedIn;
}

void MailboxOperation::giveTime(qint64 messages)
{
    // Example: 500 messages give 500 * 10 = 5000 ms more.
    m_extraTime += messages * MS_PER_MESSAGE;
}

bool MailboxOperation::takeCount(const Pop3Reply& reply, qint64 limit)
{
    if (!reply.ok) {
        fail(sessionError(ErrorCode::Protocol, Fault::NoCount, reply.text));
        return false;
    }
    const QList<QByteArray> words = reply.text.split(' ');
    // The count is the first word of STAT's text; a missing or unparsable word reads as 0.
    m_messageCount = Pop3Protocol::parseNumber(words.value(0)).value_or(0);
    if (m_messageCount > limit) {
        fail(sessionError(ErrorCode::Protocol, Fault::AbsurdCount, {}, QString::number(m_messageCount)));
        return false;
    }
    return true;
}

qint64 MailboxOperation::messageCount() const
{
    return m_messageCount;
}

QHash<QString, qint64> MailboxOperation::readUidl(const Pop3Reply& reply) const
{
    QHash<QString, qint64> numberOfUid;
    for (const QByteArray& line : reply.lines) {
        const auto entry = Pop3Protocol::parseListing(line);
        // Numbers outside 1..m_messageCount are skipped, so takeCount must run first; with the
        // count still 0, every line is dropped.
        if (!entry || entry->first < 1 || entry->first > m_messageCount) {
            continue;
        }
        const QString uid = uidOf(entry->second);
        // A second line with the same uid sets -1, and any later one keeps -1 because contains is
        // then true.
        numberOfUid[uid] = numberOfUid.contains(uid) ? -1 : entry->first;
    }
    return numberOfUid;
}

void MailboxOperation::takeUids(const Pop3Reply& reply, QList<MessageSummary>& messages) const
{
    const QHash<QString, qint64> numbers = readUidl(reply);
    for (auto it = numbers.cbegin(); it != numbers.cend(); ++it) {
        // The -1 entries fail this test, so a duplicated uid is assigned to no message.
        if (it.value() >= 1 && it.value() <= messages.size()) {
            messages[it.value() - 1].uid = it.key();
        }
    }
}

void MailboxOperation::takeSizes(const Pop3Reply& reply, QList<MessageSummary>& messages)
{
    for (const QByteArray& line : reply.lines) {
        const auto entry = Pop3Protocol::parseListing(line);
        const std::optional<qint64> size = entry ? Pop3Protocol::parseNumber(entry->second) : std::nullopt;
        // Unparsable lines, lines without a numeric size and numbers outside the list are skipped
        // without failing.
        if (size && entry->first >= 1 && entry->first <= messages.size()) {
            messages[entry->first - 1].size = *size;
        }
    }
}

QString MailboxOperation::uidOf(const QByteArray& bytes)
{
    if (bytes.size() <= MAX_UID_LENGTH) {
        return QString::fromLatin1(bytes);
    }
    // Longer than a server may make it: what is kept (in the memory, in a summary row, on the command line) stays
    // bounded, yet still tells this id from any other, and every reading of the same id gives the same form.
    const QByteArray digest = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
    // With 70 and 16 this keeps the first 54 bytes plus 16 hexadecimal digits of the SHA-256, 70
    // characters in all.
    return QString::fromLatin1(bytes.first(MAX_UID_LENGTH - UID_DIGEST_LENGTH) + digest.first(UID_DIGEST_LENGTH));
}

} // namespace posterak::pop3
