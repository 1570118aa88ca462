#pragma once

#include "base/pop3/MailboxOperation.h"

namespace posterak::pop3 {

// Every waiting message with its unique id, size, sender, subject and date: STAT, UIDL and LIST at once,
// then TOP n 0 for each message (as many at a time as the connection lets through), then QUIT. Given the
// messages whose headers the caller holds (unique id and size), it waits for UIDL and LIST and asks TOP only
// for the others.
//
// One poison message never sinks the listing: a header the server will not give, or one cut at the
// protocol's bound, leaves the message listed with what could be read; listing lines that make no sense are
// passed over. Only what leaves no mailbox to list (no count, a count past MAX_LISTED_MESSAGES, LIST refused)
// fails it.
class ListOperation : public MailboxOperation
{
public:
    // A server's absurd count must not make the program allocate without bound.
    static constexpr int MAX_LISTED_MESSAGES = 1000000;

    explicit ListOperation(KnownSizes known = {});

    QList<Pop3Command> opening() const override;
    Result<QList<MessageSummary>> result() const;

protected:
    void onReply(const Pop3Reply& reply) override;
    std::optional<Pop3Command> generated() override;

private:
    void chooseTops();

    KnownSizes m_known;
    QList<MessageSummary> m_messages;
    QList<int> m_tops; // the numbers to ask TOP for, once known
    bool m_topsChosen = false;
    qsizetype m_nextTop = 0;
    qsizetype m_topsAnswered = 0;
};

} // namespace posterak::pop3
