#pragma once

#include "base/pop3/MailboxOperation.h"

namespace posterak::pop3 {

// Deletes exactly the messages asked for, each checked by its unique id where it has one: STAT and UIDL n
// for each of them at once; only when one of them is no longer at its number (another client deleted
// meanwhile) the whole UIDL listing, once, to find it by its id. Then DELE for each and QUIT. A message
// counts as deleted only once QUIT is answered +OK (RFC 1939 section 6): when the session ends before that,
// every requested message is reported as not deleted.
//
// The result is an error when the session never got as far as the mailbox (connect, TLS, login) or was
// aborted; otherwise every requested message is in exactly one of the outcome's lists.
class DeleteOperation : public MailboxOperation
{
public:
    explicit DeleteOperation(QList<MessageRef> requested);

    QList<Pop3Command> opening() const override;
    Result<DeleteOutcome> result() const;

protected:
    void onReply(const Pop3Reply& reply) override;
    void onEnd(const Error& error) override;

private:
    struct Deletion
    {
        MessageRef requested;
        qint64 serverNumber = 0;
        bool confirmed = false; // UIDL n named its unique id
        bool marked = false;    // DELE answered +OK
        std::optional<Error> error;
    };

    bool checksUid(const Deletion& deletion) const;
    // Once STAT and every UIDL n are answered: the full listing where one moved, else the deletions.
    void proceed();
    void startDeletions();

    QList<Deletion> m_deletions;
    int m_uidChecksLeft = 0;
    bool m_counted = false;
    bool m_listingAsked = false;
    bool m_listed = false;
    QHash<QString, qint64> m_numberOfUid;
    std::optional<Error> m_lost; // the session ended before QUIT's +OK, or QUIT was refused
};

} // namespace posterak::pop3
