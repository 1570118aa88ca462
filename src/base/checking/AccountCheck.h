#pragma once

#include "base/accounts/Account.h"
#include "base/memory/RememberedMailbox.h"
#include "base/pop3/MailClient.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <memory>
#include <optional>

namespace posterak {

class CredentialsProvider;
class MailboxMemory;

// One account's check within a round: what the memory knows of the mailbox, the session on the account's own
// client, and what the check teaches the memory. A scheduled check is a STAT that lists the unique ids only
// when the mailbox changed (a server that refuses that listing still gave its count, which stands; the memory
// is then left as it was); check now lists every message and asks the server only for the headers the memory
// does not hold. Without a memory it is the session alone, as the program had it before it remembered. The
// credentials come from the provider (the keyring, OAuth2 tokens) when there is one, else from the account.
//
// It ends with finished() exactly once (abort() included), unless destroyed first; what the round shows of it
// is the round's business.
class AccountCheck : public QObject
{
    Q_OBJECT
public:
    enum class Kind {
        Scheduled,
        CheckNow,
    };

    struct Outcome
    {
        std::optional<pop3::Error> error; // none: the mailbox answered
        bool plainLogin = false;
        QString notice;      // the session's other sentences for the user (pop3::SessionResult::notice())
        int count = 0;       // waiting messages
        int unannounced = 0; // of them, not yet counted by a balloon; all of them without a memory
        QList<pop3::MessageSummary> messages; // check now: every waiting message
        QSet<QString> unseen;                 // check now: unique ids that no shown "Souhrn" has listed yet
    };

    // The memory and the provider may be null; both must outlive the check.
    AccountCheck(Kind kind, const Account& account, std::unique_ptr<pop3::MailClient> client, MailboxMemory* memory,
                 CredentialsProvider* credentials, QObject* parent = nullptr);
    ~AccountCheck() override;

    void start();
    // Ends the check at once with ErrorCode::Aborted, unless it has ended already.
    void abort();

    const Account& account() const;
    MailboxId mailbox() const;
    bool isFinished() const;
    const Outcome& outcome() const;

Q_SIGNALS:
    void finished();

private:
    void runSession();
    void login(const pop3::Credentials& credentials);
    void onScanned(const pop3::Result<pop3::MailboxScan>& result);
    void onCounted(const pop3::Result<int>& result);
    void onListed(const pop3::Result<QList<pop3::MessageSummary>>& result);
    template <typename T> bool failed(const pop3::Result<T>& result);
    void fail(const pop3::Error& error);
    void finish();

    Kind m_kind;
    Account m_account;
    std::unique_ptr<pop3::MailClient> m_client;
    MailboxMemory* m_memory;
    CredentialsProvider* m_credentials;
    RememberedMailbox m_before;
    Outcome m_outcome;
    bool m_started = false;
    bool m_finished = false;
};

} // namespace posterak
