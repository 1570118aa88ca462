#pragma once

#include "base/pop3/Pop3Protocol.h"
#include "base/pop3/Pop3Types.h"

#include <QHash>
#include <QList>
#include <deque>
#include <optional>

namespace posterak::pop3 {

// One thing a session does in a mailbox once logged in (count, list, delete, header), without any I/O: it
// says what it asks first, takes the replies to its commands in order, and says what it wants sent next.
// MailboxSession feeds it from a Pop3Connection and gives its result to the caller. Each operation ends its
// commands with QUIT; it is finished once QUIT is answered or it has failed. An operation whose result is
// complete before QUIT (a count, a listing, a header) keeps it when the connection ends without QUIT's
// reply: nothing on the server changes without that reply.
//
// A later operation ("UIDL only", "TOP for these numbers only") is one more subclass.
class MailboxOperation
{
public:
    // Each message a listing or deletion goes through gives the session this much more time.
    static constexpr qint64 MS_PER_MESSAGE = 10;

    virtual ~MailboxOperation() = default;

    // What it asks before it knows the mailbox; it goes out in one write once the login is answered.
    virtual QList<Pop3Command> opening() const = 0;
    void loggedIn();
    void handle(const Pop3Reply& reply);
    // The next command it wants on the wire now.
    std::optional<Pop3Command> nextCommand();
    // The session ended for a reason outside the operation (connection, time, abort).
    void end(const Error& error);

    bool finished() const;
    bool failed() const;
    const Error& error() const;
    // More time the session should have, learnt since the last call (the mailbox's size).
    qint64 takeExtraTime();

protected:
    virtual void onReply(const Pop3Reply& reply) = 0;
    // Commands it makes one at a time, after those queued with queue() and before those with queueLast().
    virtual std::optional<Pop3Command> generated();
    // The connection ended before QUIT's +OK; by default the result stands if it was complete.
    virtual void onEnd(const Error& error);

    void queue(const Pop3Command& command);
    void queueLast(const Pop3Command& command);
    void fail(const Error& error);
    void setComplete();
    bool isComplete() const;
    bool isLoggedIn() const;
    void giveTime(qint64 messages);
    // STAT's +OK: the count, if it is at most `limit`; otherwise the operation fails.
    bool takeCount(const Pop3Reply& reply, qint64 limit);
    qint64 messageCount() const;
    // A UIDL listing: every line "n uid" with n in the mailbox; the unique id is opaque bytes (compared,
    // never shown as they are), and a line that is not a listing line is passed over. -1 marks a unique id the
    // server gave twice.
    QHash<QString, qint64> readUidl(const Pop3Reply& reply) const;
    // A UIDL listing's unique ids into the messages of a listing (numbered from 1 in order); an id given twice
    // goes to neither message.
    void takeUids(const Pop3Reply& reply, QList<MessageSummary>& messages) const;
    // A LIST listing's sizes into the messages of a listing; lines that make no sense are passed over.
    static void takeSizes(const Pop3Reply& reply, QList<MessageSummary>& messages);
    // A unique id is 1 to 70 characters (RFC 1939 section 7).
    static constexpr qsizetype MAX_UID_LENGTH = 70;
    static constexpr qsizetype UID_DIGEST_LENGTH = 16;
    // A unique id as the listing gives it: the bytes, one character each; a longer one than MAX_UID_LENGTH becomes
    // its first bytes and hexadecimal digits of its SHA-256, MAX_UID_LENGTH in all.
    static QString uidOf(const QByteArray& bytes);

private:
    std::deque<Pop3Command> m_head;
    std::deque<Pop3Command> m_tail;
    std::optional<Error> m_error;
    bool m_complete = false;
    bool m_loggedIn = false;
    bool m_quitAnswered = false;
    qint64 m_messageCount = 0;
    qint64 m_extraTime = 0;
};

} // namespace posterak::pop3
