#pragma once

#include "base/pop3/Pop3Types.h"

#include <QObject>
#include <QString>

namespace posterak {

class AccountTable;
class CredentialsProvider;
struct SummaryRow;

namespace pop3 {
class MailboxSession;
}

// Fetches the header of one summary row's message from that row's own mailbox, on a session of its
// own. Ends with exactly one of loaded() or failed() per start(), unless abort() came first.
class HeaderJob : public QObject
{
    Q_OBJECT
public:
    explicit HeaderJob(const pop3::SessionOptions& options, QObject* parent = nullptr);
    ~HeaderJob() override;

    // No row (nothing current in the list) fails with its reason; the account is
    // looked up in the table now. Returns at once.
    void start(const SummaryRow* row, const AccountTable& accounts);
    // Ends the session without a word to the caller.
    void abort();
    // Asked for the account's credentials before the session (none: the account's own password). Must
    // outlive the job.
    void setCredentialsProvider(CredentialsProvider* provider);

    // The date, " @ ", the size in kB and " kB", nothing else between them.
    static QString dateLine(const pop3::HeaderInfo& info);

Q_SIGNALS:
    void loaded(const posterak::pop3::HeaderInfo& info);
    void failed(const QString& reason);

private:
    void failLater(const QString& reason);

    pop3::MailboxSession* m_session;
    CredentialsProvider* m_credentials = nullptr;
    quint64 m_request = 0; // tells an answer of the provider for an earlier start()
    bool m_aborted = false;
};

} // namespace posterak
