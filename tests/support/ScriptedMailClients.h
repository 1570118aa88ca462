#pragma once

#include "base/pop3/MailClient.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <optional>

namespace posterak::testing {

// One mailbox as the scripted clients answer for it.
struct ScriptedMailbox
{
    static constexpr int HOLD = -1;

    QList<pop3::MessageSummary> messages; // numbered from 1 in this order; deletions renumber them
    std::optional<pop3::Error> error;     // every call to this mailbox fails with it
    bool plainLogin = false;
    // A scan's STAT is answered, but its UIDL and LIST are refused.
    bool listingRefused = false;
    // The answer comes this long after the call; HOLD: only when released or aborted.
    int delayMs = 0;

    // A mailbox of the test servers' sample mail (SampleMail), unique ids "uid-1", "uid-2", ...
    static ScriptedMailbox sample(const QString& user);
    // An unreachable server.
    static ScriptedMailbox unreachable();
};

// Mail clients that answer from a script instead of a server, for the rounds and jobs: a test sets what each
// mailbox (by user name) holds and how it answers, and reads back every call made. Answers always come from
// the event loop, never from inside the call, as a real session's do. A user with no mailbox set fails its
// login.
class ScriptedMailClients : public QObject, public pop3::MailClientFactory
{
    Q_OBJECT
public:
    explicit ScriptedMailClients(QObject* parent = nullptr);
    ~ScriptedMailClients() override;

    void setMailbox(const QString& user, const ScriptedMailbox& mailbox);
    // Every mailbox takes this password only; another fails the login in the words Dovecot uses.
    void setPassword(const QString& password);
    ScriptedMailbox& mailbox(const QString& user);

    std::unique_ptr<pop3::MailClient> createClient() override;

    // Every call so far, in order: "count USER", "scan USER" (with " COUNT:SIZE", the stamp given), "list USER"
    // (with " top N,N..." or " top none", the messages whose header was asked for, when some were known), "delete USER
    // N:UID ...", "header USER N:UID", and "abort USER" for a call ended by abort().
    QStringList calls() const;
    QStringList takeCalls();
    // Calls not answered yet.
    int busy() const;
    // The most calls unanswered at once to one server (the account's server as written), and to one mailbox on it.
    int mostAtOnceToServer(const QString& server) const;
    int mostAtOnceToMailbox(const QString& server, const QString& user) const;
    // The answers held for this user come now.
    void release(const QString& user);
    // Every running call ends with ErrorCode::Aborted, as the main session's Quit does.
    void abort();

private:
    friend class ScriptedMailClient;
    void noteBusy();

    QList<QPointer<pop3::MailClient>> m_clients;
    QHash<QString, ScriptedMailbox> m_mailboxes;
    QString m_password;
    QStringList m_calls;
    QHash<QString, int> m_mostToServer;
    QHash<QString, int> m_mostToMailbox; // by server and user
};

} // namespace posterak::testing
