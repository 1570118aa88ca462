/*
 * Deletes messages given by number and, where known, unique id, first checking that the number
 * still holds that id. opening() sends STAT and one "UIDL n" for each request that has both a uid
 * and a number. Once every answer is in, proceed() either asks for the full UIDL listing, for
 * requests whose uid was not confirmed, or goes straight to startDeletions(). startDeletions()
 * maps each request to a server number, queues DELE for it and queues QUIT last. A -ERR to QUIT,
 * or a failure after login, sets m_lost, and then result() reports no deletion as done.
 */
#include "base/pop3/DeleteOperation.h"

#include "base/pop3/SessionError.h"

#include <limits>

namespace posterak::pop3 {

using Kind = Pop3Command::Kind;

DeleteOperation::DeleteOperation(QList<MessageRef> requested)
{
    for (MessageRef& ref : requested) {
        m_deletions.append({std::move(ref), 0, false, false, std::nullopt});
    }
    for (const Deletion& deletion : std::as_const(m_deletions)) {
        m_uidChecksLeft += checksUid(deletion) ? 1 : 0;
    }
}

bool DeleteOperation::checksUid(const Deletion& deletion) const
{
    // A uid without a usable number (below 1) is never checked by "UIDL n"; it can be found only
    // through the full listing.
    return !deletion.requested.uid.isEmpty() && deletion.requested.number >= 1;
}

QList<Pop3Command> DeleteOperation::opening() const
{
    QList<Pop3Command> commands{{Kind::Stat, {}}};
    for (const Deletion& deletion : m_deletions) {
        if (checksUid(deletion)) {
            commands.append({Kind::Uidl, QByteArray::number(deletion.requested.number)});
        }
    }
    return commands;
}

void DeleteOperation::onReply(const Pop3Reply& reply)
{
    switch (reply.command.kind) {
    case Kind::Stat:
        if (!takeCount(reply, std::numeric_limits<int>::max())) {
            return;
        }
        m_counted = true;
        proceed();
        return;
    case Kind::Uidl:
        // UIDL with an argument answers for one message; UIDL without one is the full listing that
        // proceed() asked for.
        if (!reply.command.argument.isEmpty()) {
            --m_uidChecksLeft;
            // The counter drops on every answer, +OK or not; a -ERR or an unparsable line just
            // leaves the deletion unconfirmed.
            const auto entry = reply.ok ? Pop3Protocol::parseListing(reply.text) : std::nullopt;
            for (Deletion& deletion : m_deletions) {
                if (entry && checksUid(deletion) && deletion.requested.number == entry->first &&
                    deletion.requested.uid == uidOf(entry->second)) {
                    deletion.confirmed = true;
                }
            }
        } else {
            // A failed listing leaves m_listed false, and every unconfirmed uid then fails with
            // NoUidl in startDeletions().
            m_listed = reply.ok;
            m_numberOfUid = readUidl(reply);
            startDeletions();
            return;
        }
        proceed();
        return;
    case Kind::Dele: {
        const qint64 number = Pop3Protocol::parseNumber(reply.command.argument).value_or(0);
        for (Deletion& deletion : m_deletions) {
            // startDeletions() never queues one number twice, so at most one deletion matches a
            // reply's number.
            if (deletion.serverNumber == number && !deletion.error && !deletion.marked) {
                if (reply.ok) {
                    deletion.marked = true;
                } else {
                    deletion.error = sessionError(ErrorCode::NoSuchMessage, Fault::None, reply.text);
                }
                break;
            }
        }
        return;
    }
    case Kind::Quit:
        if (!reply.ok) {
            // RFC 1939 section 6: -ERR to QUIT means some deletions were not done; which ones is unknown.
            m_lost = sessionError(ErrorCode::Protocol, Fault::DeletionUnconfirmed, reply.text);
        }
        return;
    default:
        return;
    }
}

void DeleteOperation::proceed()
{
    if (!m_counted || m_uidChecksLeft > 0 || m_listingAsked) {
        return;
    }
    // A uid that was not confirmed means the message moved or is gone; only the full listing can
    // tell its place now.
    const bool moved = std::any_of(m_deletions.cbegin(), m_deletions.cend(), [](const Deletion& deletion) {
        return !deletion.requested.uid.isEmpty() && !deletion.confirmed;
    });
    if (moved) {
        // proceed() runs after STAT and after each "UIDL n", so this flag keeps the listing from
        // being asked twice.
        m_listingAsked = true;
        queue({Kind::Uidl, {}});
        return;
    }
    startDeletions();
}

void DeleteOperation::startDeletions()
{
    QList<qint64> used;
    for (Deletion& deletion : m_deletions) {
        const MessageRef& ref = deletion.requested;
        // The range comes from STAT's count; a request without a uid outside it gets 0 and fails
        // as NoSuchMessage.
        const bool inRange = ref.number >= 1 && ref.number <= messageCount();
        if (ref.uid.isEmpty()) {
            deletion.serverNumber = inRange ? ref.number : 0;
        } else if (deletion.confirmed) {
            deletion.serverNumber = ref.number;
        } else if (!m_listed) {
            deletion.error = sessionError(ErrorCode::Protocol, Fault::NoUidl);
        } else {
            // The mailbox changed since the listing: the message is found by its uid, never by its old place.
            deletion.serverNumber = std::max<qint64>(0, m_numberOfUid.value(ref.uid, 0));
        }
        // A second request that resolves to a number already used fails, so no message gets DELE
        // twice: e.g. number 3 given twice, or once by number and once by a uid the listing places
        // at 3.
        if (!deletion.error && (deletion.serverNumber == 0 || used.contains(deletion.serverNumber))) {
            deletion.error = sessionError(ErrorCode::NoSuchMessage);
        }
        if (!deletion.error) {
            used.append(deletion.serverNumber);
            queue({Kind::Dele, QByteArray::number(deletion.serverNumber)});
        }
    }
    giveTime(used.size());
    queueLast({Kind::Quit, {}});
}

void DeleteOperation::onEnd(const Error& error)
{
    // Only a failure after login, other than Aborted, is kept in m_lost, which makes result() give
    // an outcome for each request instead of the bare error.
    if (!isLoggedIn() || error.code == ErrorCode::Aborted) {
        fail(error);
        return;
    }
    m_lost = error;
    fail(error);
}

Result<DeleteOutcome> DeleteOperation::result() const
{
    // With m_lost set even marked deletions count as failed, since the server never confirmed them
    // with a +OK to QUIT.
    if (failed() && !m_lost) {
        return error();
    }
    DeleteOutcome outcome;
    for (const Deletion& deletion : m_deletions) {
        if (deletion.error) {
            outcome.failed.append({deletion.requested, *deletion.error});
        } else if (deletion.marked && !m_lost) {
            outcome.deleted.append({deletion.requested, int(deletion.serverNumber)});
        } else {
            outcome.failed.append({deletion.requested, m_lost ? *m_lost : sessionError(ErrorCode::Protocol)});
        }
    }
    return outcome;
}

} // namespace posterak::pop3
