/*
 * Compares what one check saw with what the memory held of the mailbox and builds the MailboxNews:
 * the rows to write, the ids to remove, whether to learn quietly, and the counts of new messages.
 * learn() takes one of three paths: STAT showed no change over a mailbox already listed; the
 * server gave no unique ids; or a listing with ids. On the last path sameMessage() matches each
 * listed id to its remembered row. before.lost and looksMigrated() decide quiet, and quiet makes
 * every freshly learnt row start out announced and seen.
 */
#include "base/memory/MailboxNews.h"

#include <QMap>
#include <algorithm>

namespace posterak {

namespace {

// The headers decide only where both sides have read them; otherwise an equal size alone makes it
// the same message.
bool sameMessage(const RememberedMessage& remembered, const pop3::MessageSummary& listed)
{
    if (remembered.size != listed.size) {
        return false;
    }
    if (remembered.headerRead && listed.headerRead) {
        return remembered.from == listed.from && remembered.subject == listed.subject && remembered.date == listed.date;
    }
    return true;
}

// Every unique id changed at once while the messages stayed: the server moved, nothing arrived.
bool looksMigrated(const RememberedMailbox& before, const QHash<QString, const pop3::MessageSummary*>& now)
{
    if (!before.listed || before.messages.size() < MailboxNews::MIGRATION_MINIMUM) {
        return false;
    }
    // The sizes are a multiset: each listed message can match only one remembered message, so two
    // old messages of 500 bytes need two new ones of 500.
    QMap<qint64, int> sizesNow;
    for (const pop3::MessageSummary* message : now) {
        ++sizesNow[message->size];
    }
    qsizetype matched = 0;
    for (const RememberedMessage& old : before.messages) {
        // A single id that survived means the server kept its ids, so this is no migration.
        if (now.contains(old.uid)) {
            return false;
        }
        auto size = sizesNow.find(old.size);
        if (size != sizesNow.end() && *size > 0) {
            --*size;
            ++matched;
        }
    }
    // Three quarters, in integers: with 4 remembered messages, 3 matched gives 12 >= 12, a
    // migration; 2 matched gives 8 < 12, not one.
    return matched * 4 >= before.messages.size() * 3;
}

// New, and no notification has counted it yet.
bool stillToAnnounce(const RememberedMessage& row)
{
    return !row.announced && !row.seen;
}

void takeHeader(RememberedMessage& row, const pop3::MessageSummary& message)
{
    row.headerRead = true;
    row.from = message.from;
    row.subject = message.subject;
    row.date = message.date;
}

} // namespace

MailboxNews MailboxNews::learn(const RememberedMailbox& before, const SeenOnServer& seen, qint64 now)
{
    MailboxNews news;
    news.count = seen.count;
    news.size = seen.size;

    QHash<QString, const pop3::MessageSummary*> listedNow;
    if (seen.messages) {
        for (const pop3::MessageSummary& message : *seen.messages) {
            // A message without a uid stays out of this index; it is still shown in news.messages
            // but never remembered.
            if (!message.uid.isEmpty()) {
                listedNow.insert(message.uid, &message);
            }
        }
    }
    // This needs before.listed too, so a mailbox known only by its count goes on to the paths
    // below even when STAT shows no change.
    const bool unchanged = !seen.messages && before.known && before.listed;
    // An empty listing counts as having ids, so an emptied mailbox removes every row; a non-empty
    // listing in which no message has an id takes the count-only path.
    const bool withIds = seen.messages && (seen.messages->isEmpty() || !listedNow.isEmpty());

    if (unchanged) {
        news.listed = true;
        for (const RememberedMessage& row : before.messages) {
            news.unannounced += stillToAnnounce(row) ? 1 : 0;
            if (!row.seen) {
                news.unseen.insert(row.uid);
            }
        }
        return news;
    }
    if (!withIds) {
        // A server without unique ids: only the count tells what is new, and rows of an earlier listing say
        // nothing any more.
        news.removed = before.messages.keys();
        news.quiet = !before.known && before.lost;
        // E.g. known with a count of 5: 7 now gives 2 and 3 now gives 0. Not known and not lost:
        // all 7 are new. Lost: quiet, so 0.
        news.unannounced = before.known ? std::max(0, seen.count - before.count) : news.quiet ? 0 : seen.count;
        if (seen.messages) {
            news.messages = *seen.messages;
        }
        return news;
    }

    news.listed = true;
    news.quiet = (!before.known && before.lost) || looksMigrated(before, listedNow);
    for (const pop3::MessageSummary& message : *seen.messages) {
        pop3::MessageSummary shown = message;
        if (!message.uid.isEmpty()) {
            const auto known = before.messages.constFind(message.uid);
            RememberedMessage row;
            // An id the server reused for another size, or for another header, gets a fresh row
            // that replaces the old one under the same key.
            if (known != before.messages.cend() && sameMessage(*known, message)) {
                row = *known;
                if (message.headerRead && !row.headerRead) {
                    takeHeader(row, message);
                    news.written.append(row);
                } else if (!message.headerRead && row.headerRead) {
                    shown.from = row.from;
                    shown.subject = row.subject;
                    shown.date = row.date;
                }
            } else {
                row.uid = message.uid;
                row.size = message.size;
                row.firstSeen = now;
                // Rows learnt quietly start out announced and seen, so they never count as news.
                row.announced = news.quiet;
                row.seen = news.quiet;
                if (message.headerRead) {
                    takeHeader(row, message);
                }
                news.written.append(row);
            }
            news.unannounced += stillToAnnounce(row) ? 1 : 0;
            if (!row.seen) {
                news.unseen.insert(row.uid);
            }
        }
        news.messages.append(shown);
    }
    // Any remembered id missing from this listing goes, including the rows of a message whose id
    // is now empty.
    for (auto it = before.messages.cbegin(); it != before.messages.cend(); ++it) {
        if (!listedNow.contains(it.key())) {
            news.removed.append(it.key());
        }
    }
    return news;
}

} // namespace posterak
