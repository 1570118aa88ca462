#pragma once

#include "base/pop3/MailClient.h"

#include <QObject>
#include <QString>
#include <memory>

namespace posterak {

class AccountTable;
class CredentialsProvider;
struct SummaryRow;

// Fetches the header of one summary row's message from that row's own mailbox, on a client of its
// own. Ends with exactly one of loaded() or failed() per start(), unless abort() came first.
class HeaderJob : public QObject
{
    Q_OBJECT
public:
    // The job owns the client.
    explicit HeaderJob(std::unique_ptr<pop3::MailClient> client, QObject* parent = nullptr);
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

    pop3::MailClient* m_session;
    CredentialsProvider* m_credentials = nullptr;
    quint64 m_request = 0; // tells an answer of the provider for an earlier start()
    bool m_aborted = false;
};

} // namespace posterak
