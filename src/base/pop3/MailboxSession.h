#pragma once

#include "base/pop3/Pop3Types.h"

#include <QObject>
#include <memory>

namespace posterak::pop3 {

class CapabilityCache;

// One POP3 mailbox session at a time, on the caller's event loop: a call starts the session and
// returns at once; the matching signal reports its end exactly once (also for abort()).
// Starting an operation while one runs aborts the running one first.
//
// Every wait for the server is bounded by options().timeoutMs; the whole session by options().sessionDeadlineMs,
// or by default max(60 s, 6 x timeoutMs) plus LISTING_MS_PER_MESSAGE for each message a listing or deletion
// has to go through. The session may be destroyed at any time, also from a slot of its own signals; destroying
// it ends a running session without a signal.
//
// deleteFinished: an error when the session never got as far as the mailbox (connect, TLS, login) or was
// aborted; otherwise every requested message is in exactly one of the outcome's lists. A message counts as
// deleted only once QUIT is answered +OK; when the connection ends before that, all are failed.
// headerFinished: sizeKb is the size rounded up to whole kilobytes (1 to 1024 bytes give 1).
class MailboxSession : public QObject
{
    Q_OBJECT
public:
    // A mailbox claiming more messages than this is not listed (an error), so that a server's
    // absurd count cannot make the program allocate without bound.
    static constexpr int MAX_LISTED_MESSAGES = 1000000;
    static constexpr int LISTING_MS_PER_MESSAGE = 10;

    explicit MailboxSession(QObject* parent = nullptr);
    ~MailboxSession() override;

    void setOptions(const SessionOptions& options);
    const SessionOptions& options() const;
    // What earlier sessions learnt of each server's capabilities, so that a later one logs in without
    // waiting for CAPA. CapabilityCache::processWide() unless set; null: none. Takes effect at the next call.
    void setCapabilityCache(std::shared_ptr<CapabilityCache> cache);
    bool isBusy() const;

    // Log in, STAT, QUIT.
    void count(const Credentials& credentials);
    // Log in, UIDL, LIST, and the sender, subject and date of every message (TOP n 0).
    void list(const Credentials& credentials);
    // Delete exactly these messages, checked by their unique ids; counted only when QUIT says +OK.
    void deleteMessages(const Credentials& credentials, const QList<MessageRef>& messages);
    // One message's header, checked by its unique id.
    void fetchHeader(const Credentials& credentials, const MessageRef& message);

    // Ends the running session at once without QUIT (nothing is deleted); harmless when none runs.
    void abort();

Q_SIGNALS:
    void countFinished(const posterak::pop3::Result<int>& result);
    void listFinished(const posterak::pop3::Result<QList<posterak::pop3::MessageSummary>>& result);
    void deleteFinished(const posterak::pop3::Result<posterak::pop3::DeleteOutcome>& result);
    void headerFinished(const posterak::pop3::Result<posterak::pop3::HeaderInfo>& result);

private:
    class Private;
    std::unique_ptr<Private> d;
};

} // namespace posterak::pop3
