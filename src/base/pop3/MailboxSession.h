#pragma once

#include "Pop3Types.h"

#include <QObject>

namespace posterak::pop3 {

// One POP3 mailbox session at a time, on the caller's event loop: a call starts the session and
// returns at once; the matching signal reports its end exactly once (also for abort()).
// Starting an operation while one runs aborts the running one first.
class MailboxSession : public QObject
{
    Q_OBJECT
public:
    explicit MailboxSession(QObject* parent = nullptr);
    ~MailboxSession() override;

    void setOptions(const SessionOptions& options);
    const SessionOptions& options() const;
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
    Private* d;
};

} // namespace posterak::pop3
