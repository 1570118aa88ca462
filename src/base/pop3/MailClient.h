#pragma once

#include "base/pop3/Pop3Types.h"

#include <QObject>
#include <memory>
#include <optional>

namespace posterak::pop3 {

// What the rounds and the summary's jobs ask of a mailbox: one call at a time, answered later by exactly one
// signal (also for abort()). MailboxSession speaks POP3 behind it; tests script the answers.
//
// Starting a call while one runs aborts the running one first. A client may be destroyed at any time, also
// from a slot of its own signals; destroying it ends a running call without a signal.
class MailClient : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    virtual bool isBusy() const = 0;

    // How many messages wait.
    virtual void count(const Credentials& credentials) = 0;
    // STAT, and the unique id and size of every message only when the count or size differ from `last` (or
    // there is no `last`): a quiet mailbox costs one STAT.
    virtual void scan(const Credentials& credentials, const std::optional<MailboxStamp>& last) = 0;
    // Every waiting message with its unique id, size, sender, subject and date; the server is not asked for
    // the headers of `known` messages (same unique id, same size), whose sender and subject stay empty.
    virtual void list(const Credentials& credentials, const KnownSizes& known = {}) = 0;
    // Delete exactly these messages, checked by their unique ids.
    virtual void deleteMessages(const Credentials& credentials, const QList<MessageRef>& messages) = 0;
    // One message's header, checked by its unique id.
    virtual void fetchHeader(const Credentials& credentials, const MessageRef& message) = 0;

    // Ends the running call at once with ErrorCode::Aborted; harmless when none runs.
    virtual void abort() = 0;

Q_SIGNALS:
    void countFinished(const posterak::pop3::Result<int>& result);
    void scanFinished(const posterak::pop3::Result<posterak::pop3::MailboxScan>& result);
    void listFinished(const posterak::pop3::Result<QList<posterak::pop3::MessageSummary>>& result);
    void deleteFinished(const posterak::pop3::Result<posterak::pop3::DeleteOutcome>& result);
    void headerFinished(const posterak::pop3::Result<posterak::pop3::HeaderInfo>& result);
};

// Gives a new client for each account check, so that checks of several accounts can run side by side.
class MailClientFactory
{
public:
    virtual ~MailClientFactory() = default;
    virtual std::unique_ptr<MailClient> createClient() = 0;
};

} // namespace posterak::pop3
