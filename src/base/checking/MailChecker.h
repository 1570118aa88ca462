#pragma once

#include "base/checking/CheckingSettings.h"
#include "base/checking/EffectOrder.h"
#include "base/checking/RoundDisplay.h"
#include "base/checking/RoundQueue.h"
#include "base/checking/RoundTypes.h"

#include <QList>
#include <QObject>
#include <QPointer>

class QTimer;

namespace posterak {

class AccountTable;
class CredentialsProvider;
class MachineState;
class MailboxMemory;
class RunningRound;
class StatusDisplay;
class TrayController;

namespace pop3 {
class MailClientFactory;
}

// What the checker works with besides the table, display, tray and clients. Every pointer may be null, and
// what it points to must outlive the checker.
struct MailCheckerSettings
{
    // Timer1: check now switches it off for its run and on again at its end; a sleep stops it.
    QTimer* timer1 = nullptr;
    // The summary's list for check now.
    RoundDisplay::SummaryProvider summary{};
    // What the rounds learn of each mailbox; none: they remember nothing.
    MailboxMemory* memory = nullptr;
    // Asked for each account's credentials before its session (the keyring, OAuth2 tokens); none: the
    // account's own password goes to the session.
    CredentialsProvider* credentials = nullptr;
    // The network and sleep of the machine; none: always online and awake.
    MachineState* machine = nullptr;
    // The wall clock; none: the system's.
    RoundQueue::Clock clock{};
    // The most accounts a round checks at once (1: one after another); within it, at most
    // CheckingSettings::SESSIONS_PER_SERVER at one server and one at one mailbox.
    int parallelChecks = CheckingSettings::DEFAULT_PARALLEL_CHECKS;
    // "Upozorňovat jen na nové zprávy" (needs a memory).
    bool announceOnlyNew = false;
};

// The minute counter cas, the scheduled round and check now, with CheckAccount for each account: the round in
// three parts, wired here. The queue (RoundQueue) says when a round of which kind starts over which rows; the
// running round (RunningRound) checks those accounts, side by side, and says when each account's effects are due;
// the display (RoundDisplay) shows them. What the user sees comes account by account in list order, as in a
// round that checks one account after another.
//
// A round works on a copy of the accounts it checks, taken when it starts. Any change to the rows of the account
// table (the reload after the account editor) ends the running round early: the accounts being checked are
// aborted, no status cell of the old rows is written, the display returns to idle, the mail shown so far is
// announced, and waiting ticks are then judged against the new rows.
//
// Drawing the display, the tray port, loading icons and creating the summary window are the main window's; this
// class holds no widget. The table, display, tray and clients must outlive it.
class MailChecker : public QObject
{
    Q_OBJECT
public:
    static constexpr int WAKE_SETTLE_MS = RoundQueue::WAKE_SETTLE_MS;

    using Settings = MailCheckerSettings;

    MailChecker(AccountTable& table, StatusDisplay& display, TrayController& tray, pop3::MailClientFactory& clients,
                Settings settings = {}, QObject* parent = nullptr);
    ~MailChecker() override;

    // The user changed "Upozorňovat jen na nové zprávy"; from the next result on.
    void setAnnounceOnlyNew(bool onlyNew);
    bool announceOnlyNew() const;
    // The summary's list for check now, from a window built after the checker (see Settings::summary).
    void setSummaryProvider(RoundDisplay::SummaryProvider summary);

    // One minute has passed (Timer1's timeout).
    void tick();
    // Check every active account now, whatever its interval, and list the waiting messages.
    void checkNow();

    qint64 cas() const;
    bool isRunning() const;

Q_SIGNALS:
    void roundFinished();

private:
    void startRound(RoundKind kind, const QList<int>& rows);
    void onAnswered(qsizetype account, const AccountCheck::Outcome& outcome);
    void onEnded(bool stillChecking);
    void onRowsChanging();

    AccountTable& m_table;
    pop3::MailClientFactory& m_clients;
    MailboxMemory* m_memory;
    CredentialsProvider* m_credentials;
    SessionLimits m_limits;
    RoundDisplay m_display;
    RoundQueue m_queue;
    QPointer<RunningRound> m_round;
};

} // namespace posterak
