#pragma once

#include "base/checking/AccountCheck.h"
#include "base/checking/EffectOrder.h"
#include "base/checking/RoundTypes.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QTimer>
#include <memory>
#include <vector>

namespace posterak {

class CredentialsProvider;
class MailboxMemory;

namespace pop3 {
class MailClientFactory;
}

// One round's checks: each account's check (AccountCheck) on a client of its own, side by side within the
// limits (one session per mailbox, a few per server, a ceiling in all), and the turn each account's effects take
// (EffectOrder). It says when an account's checking effects are due
// (checking) and when its result is (answered), one step at a time from the event loop, as a round that checks
// one account after another would show them; what those effects are is the display's (RoundDisplay).
//
// A check that a Quit from elsewhere cut short before its turn came is started again: checked one after another,
// the account would only have started after that Quit. cancel() ends the round early (the rows it was started
// over changed): every check still running is aborted, and no further step comes. Either way the round ends
// with ended() exactly once, unless destroyed first; a destroyed round ends its sessions quietly.
class RunningRound : public QObject
{
    Q_OBJECT
public:
    // The clients must outlive the round; the memory and the credentials may be null, else must outlive it.
    RunningRound(RoundKind kind, QList<RoundAccount> accounts, SessionLimits limits, pop3::MailClientFactory& clients,
                 MailboxMemory* memory, CredentialsProvider* credentials, QObject* parent = nullptr);
    ~RunningRound() override;

    // Starts the first checks and shows the first step at once.
    void start();
    // The rows the round was started over are changing: it ends from the event loop, showing nothing more.
    void cancel();

    RoundKind kind() const;
    const QList<RoundAccount>& accounts() const;

Q_SIGNALS:
    // The account's effects before its check are due (account: its index in accounts()).
    void checking(qsizetype account);
    // Its result is due: the outcome is valid during the signal only.
    void answered(qsizetype account, const posterak::AccountCheck::Outcome& outcome);
    // Every result was shown, or the round was cancelled; stillChecking: some account's checking effects are
    // shown and its result never will be.
    void ended(bool stillChecking);

private:
    void advance();
    void startCheck(qsizetype index);
    void onCheckFinished(qsizetype index);
    void endCancelled();

    RoundKind m_kind;
    QList<RoundAccount> m_accounts;
    std::vector<std::unique_ptr<AccountCheck>> m_checks;
    EffectOrder m_order;
    pop3::MailClientFactory& m_clients;
    MailboxMemory* m_memory;
    CredentialsProvider* m_credentials;
    QElapsedTimer m_clock;
    // Wakes the round when a result's wait for its turn runs out.
    QTimer m_turnTimer;
    bool m_advancing = false;
    bool m_cancelled = false;
    bool m_ended = false;
};

} // namespace posterak
