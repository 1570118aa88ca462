#pragma once

#include "base/accounts/Account.h"
#include "base/pop3/Pop3Types.h"

#include <QHash>
#include <QString>
#include <algorithm>
#include <optional>

namespace posterak {

// A mailbox as the memory knows it: by its server and user, as the account file writes them, so that two
// accounts of one mailbox share what they learn and renaming an account forgets nothing.
struct MailboxId
{
    QString server;
    QString user;

    static MailboxId of(const Account& account) { return {account.server, account.user}; }
    static QList<MailboxId> of(const QList<Account>& accounts)
    {
        QList<MailboxId> ids;
        for (const Account& account : accounts) {
            ids.append(of(account));
        }
        return ids;
    }

    friend bool operator==(const MailboxId&, const MailboxId&) = default;
};

inline size_t qHash(const MailboxId& id, size_t seed = 0)
{
    return qHashMulti(seed, id.server, id.user);
}

// One message a check saw, and what the user has been told of it.
struct RememberedMessage
{
    QString uid; // the server's bytes, one character each: compared, never shown as they are
    qint64 size = 0;
    qint64 firstSeen = 0;   // when a check first saw it, milliseconds since the epoch
    bool announced = false; // a notification has counted it
    bool seen = false;      // the user has seen it listed ("Souhrn" shown, posterak-cli list): it is no longer new
    bool headerRead = false;
    QString from; // decoded and cleaned, as a listing gives them
    QString subject;
    QString date;
};

// What the memory holds of one mailbox.
struct RememberedMailbox
{
    bool known = false; // a check of it has succeeded before
    // The memory lost what it knew of this mailbox (a damaged file started afresh), so its first check learns
    // it quietly; a mailbox the memory never knew (a new account, a new memory) is not lost: its mail is news.
    bool lost = false;
    int count = 0; // what STAT said at the last successful check
    qint64 size = 0;
    // The messages below are the mailbox's unique ids as of its last successful check (the server gave them).
    bool listed = false;
    QHash<QString, RememberedMessage> messages;
    qint64 checkedAt = 0; // the last check, successful or not; 0: never
    QString error;        // why the last check failed; empty when it succeeded

    // What the last successful check's STAT said, for a scan to compare; none before the first.
    std::optional<pop3::MailboxStamp> stamp() const
    {
        return known ? std::optional(pop3::MailboxStamp{count, size}) : std::nullopt;
    }
    // The messages whose header is held, so that a listing does not ask for them again.
    pop3::KnownSizes knownHeaders() const
    {
        pop3::KnownSizes held;
        for (const RememberedMessage& message : messages) {
            if (message.headerRead) {
                held.insert(message.uid, message.size);
            }
        }
        return held;
    }
    // The new messages: those the user has not seen listed yet.
    int unseenCount() const
    {
        return int(std::count_if(messages.cbegin(), messages.cend(), [](const auto& m) { return !m.seen; }));
    }
};

} // namespace posterak
