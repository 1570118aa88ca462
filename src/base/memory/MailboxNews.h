#pragma once

#include "base/memory/RememberedMailbox.h"
#include "base/pop3/Pop3Types.h"

#include <QList>
#include <QSet>
#include <QStringList>
#include <optional>

namespace posterak {

// What one successful check saw of a mailbox.
struct SeenOnServer
{
    int count = 0;
    qint64 size = 0;
    // Every waiting message with its unique id and size (and its header where the check read it), when the check
    // asked for them; none when STAT alone showed the mailbox unchanged since the last check.
    std::optional<QList<pop3::MessageSummary>> messages;
};

// What a successful check teaches the memory of a mailbox, and what it means to the user; no I/O.
//
// A message is one unique id with one size: an id the server gives again to a message of another size (or,
// where both headers were read, another header) is a new message. A message is new until the user has seen it
// listed; a notification that counts only new mail counts each new message once. Mail that waits when a mailbox
// is first checked is new like any other (a new user hears of the mail that waited when they installed), except
// where the memory of it was lost (RememberedMailbox::lost): then what waits has been told before and is
// learnt quietly. So is what a check finds when every unique id changed at once while the messages stayed (a
// server moved to another program: at least MIGRATION_MINIMUM messages, none of whose ids is left, three
// quarters of them matched by size).
struct MailboxNews
{
    static constexpr int MIGRATION_MINIMUM = 2;

    static MailboxNews learn(const RememberedMailbox& before, const SeenOnServer& seen, qint64 now);

    // For the memory.
    int count = 0;
    qint64 size = 0;
    bool listed = false;
    QList<RememberedMessage> written; // rows that are new or changed
    QStringList removed;              // unique ids no longer on the server
    // For the user.
    bool quiet = false;
    int unannounced = 0;  // new messages no notification has counted yet
    QSet<QString> unseen; // unique ids of the new messages: those the user has not seen listed
    // Every waiting message, where the check listed them; a header the server was not asked for comes from
    // the memory (then headerRead stays false).
    QList<pop3::MessageSummary> messages;
};

} // namespace posterak
