#pragma once

#include "base/pop3/MailClient.h"

#include <memory>

namespace posterak::pop3 {

class CapabilityCache;

// One POP3 mailbox session at a time, on the caller's event loop: a call starts the session and
// returns at once; the matching signal reports its end exactly once (also for abort()).
// Starting an operation while one runs aborts the running one first.
//
// It only drives: a Pop3Connection moves the bytes, keeps time and logs in (Pop3Login); one operation class
// per call (CountOperation, ScanOperation, ListOperation, DeleteOperation, HeaderOperation) says what to ask and makes
// the result. Every wait for the server is bounded by options().timeoutMs; the whole session by
// options().sessionDeadlineMs, or by default by a few time-outs plus MailboxOperation::MS_PER_MESSAGE for
// each message a listing or deletion goes through. The session may be destroyed at any time, also from a
// slot of its own signals; destroying it ends a running session without a signal. However a session ends,
// its connection says goodbye on its own where it still stands (see Pop3Connection::finish()). Every result
// says whether the login went out without TLS (Result::plainLogin()).
class MailboxSession : public MailClient
{
    Q_OBJECT
public:
    explicit MailboxSession(QObject* parent = nullptr);
    ~MailboxSession() override;

    void setOptions(const SessionOptions& options);
    const SessionOptions& options() const;
    // What earlier sessions learnt of each server's capabilities, so that a later one logs in without
    // waiting for CAPA. CapabilityCache::processWide() unless set; null: none. Takes effect at the next call.
    void setCapabilityCache(std::shared_ptr<CapabilityCache> cache);
    bool isBusy() const override;

    // Log in, STAT, QUIT.
    void count(const Credentials& credentials) override;
    // Log in, STAT, and UIDL with LIST only when the mailbox differs from `last`; QUIT.
    void scan(const Credentials& credentials, const std::optional<MailboxStamp>& last) override;
    // Log in, UIDL, LIST, and the sender, subject and date of every message not known (TOP n 0).
    void list(const Credentials& credentials, const KnownSizes& known = {}) override;
    // Delete exactly these messages, checked by their unique ids; counted only when QUIT says +OK.
    void deleteMessages(const Credentials& credentials, const QList<MessageRef>& messages) override;
    // One message's header, checked by its unique id.
    void fetchHeader(const Credentials& credentials, const MessageRef& message) override;

    // Ends the running session at once with ErrorCode::Aborted; harmless when none runs. Nothing it asked to
    // delete is deleted unless QUIT was already on its way.
    void abort() override;

private:
    class Private;
    std::unique_ptr<Private> d;
};

} // namespace posterak::pop3
