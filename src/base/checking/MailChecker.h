#pragma once

#include "base/accounts/Account.h"
#include "base/checking/CheckSchedule.h"
#include "base/checking/EffectOrder.h"
#include "base/memory/RememberedMailbox.h"
#include "base/pop3/Pop3Types.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QTimer;

namespace posterak {

class AccountCheck;
class AccountTable;
class CredentialsProvider;
class MachineState;
class MailboxMemory;
class StatusDisplay;
class SummaryList;
class TrayController;

namespace pop3 {
class MailClientFactory;
}

// The minute counter cas, the scheduled round and check now, with CheckAccount for each account.
//
// Each account's check (AccountCheck) runs on a client of its own, made by the main window's session component,
// without blocking. Up to parallelChecks() accounts are checked at once; what the user sees still comes account by
// account in list order, as in a round that checks one account after another (EffectOrder): each account's
// effects on the status cell, Label1, Image1, the window icon and the tray in their fixed order, then the next
// account's. Only an account whose server is much slower than the ones after it gives up its turn to them.
//
// With a mailbox memory, the balloon can count only the messages no balloon has counted before ("Upozorňovat
// jen na nové zprávy"): the sentences stay, the counts are of new messages, and a round whose mail is all old
// still puts the envelope in the tray, without a notification. Check now marks in the summary what no shown
// summary has listed yet. Rounds never overlap: a tick or a check now that
// arrives while a round runs waits for it (a waiting check now absorbs waiting ticks, since it checks
// every active account anyway).
//
// With a machine state, scheduled rounds follow the machine: while it has no network no connection is tried, the
// accounts keep their statuses and the label and tray say "Bez připojení"; the accounts that came due meanwhile are
// checked as soon as it is back. Timer1 stops for a sleep, so the minutes slept are not ticked; a few seconds after
// the wake (once the network is back) the accounts whose interval passed on the clock are checked. An account that
// keeps failing backs off (CheckSchedule), and its tooltip says when it is tried next. Check now is the user's
// own: it tries every active account whatever the machine says.
//
// A round works on a copy of the accounts it checks, taken when it starts. Any change to the rows of the
// account table (the reload after the account editor) ends the running round early: the accounts being
// checked are aborted, no status cell of the old rows is written, the display returns to idle, the mail
// shown so far is announced, and waiting ticks are then judged against the new rows.
//
// Drawing the display, the tray port, loading icons and creating the summary window are the main
// window's; this class holds no widget. The table, display, tray and session must outlive it.
class MailChecker : public QObject
{
    Q_OBJECT
public:
    static constexpr int DEFAULT_PARALLEL_CHECKS = 4;
    // After a wake the network needs a moment even where the system already reports it.
    static constexpr int WAKE_SETTLE_MS = 3000;

    // Gives the summary's list for check now, creating the summary window hidden when needed;
    // may give nullptr when there is none.
    using SummaryProvider = std::function<SummaryList*()>;
    using Clock = std::function<QDateTime()>;

    MailChecker(AccountTable& table, StatusDisplay& display, TrayController& tray, pop3::MailClientFactory& clients,
                QObject* parent = nullptr);
    ~MailChecker() override;

    // Timer1: check now switches it off for its run and on again at its end.
    void setTimer(QTimer* timer1);
    void setSummaryProvider(SummaryProvider provider);
    // What the rounds learn of each mailbox; none: they remember nothing. Must outlive this object.
    void setMemory(MailboxMemory* memory);
    // Whether the balloon counts only the messages it has not counted before (needs a memory).
    void setAnnounceOnlyNew(bool onlyNew);
    bool announceOnlyNew() const;
    // How many accounts a round checks at once (1: one after another); takes effect with the next round.
    void setParallelChecks(int count);
    int parallelChecks() const;
    // The network and sleep of the machine; none: always online and awake. Must outlive this object.
    void setMachineState(MachineState* machine);
    // The wall clock, for the time of a backed-off account's next attempt and the intervals passed in a sleep;
    // set before the first round.
    void setClock(Clock clock);
    // Asked for each account's credentials before its session (the keyring, OAuth2 tokens); without one, the
    // account's own password goes to the session. Must outlive the checker.
    void setCredentialsProvider(CredentialsProvider* provider);

    // One minute has passed (Timer1's timeout).
    void tick();
    // Check every active account now, whatever its interval, and list the waiting messages.
    void checkNow();

    qint64 cas() const;
    bool isRunning() const;

Q_SIGNALS:
    void roundFinished();

private:
    enum class Kind {
        Scheduled,
        CheckNow,
    };
    struct Job
    {
        int row = 0;
        Account account;
        std::unique_ptr<AccountCheck> check;
        QString statusBefore; // restored when the check is cut short
    };
    struct Round
    {
        explicit Round(Kind roundKind, std::vector<Job> roundJobs, int parallel);

        Kind kind;
        std::vector<Job> jobs;
        EffectOrder order;
        QElapsedTimer clock;
        bool cancelled = false;
        bool mailWaiting = false;  // some account answered with messages
        QList<MailboxId> answered; // mailboxes whose messages a balloon at the end has counted
    };

    void startScheduled(const QList<qint64>& ticks);
    void startOwed();
    void startCheckNow();
    void startRound(Kind kind, std::vector<Job> jobs);
    bool hasPending() const;
    void startPending();
    void advance();
    void startCheck(qsizetype index);
    void onCheckFinished(qsizetype index);
    void showChecking(Job& job);
    void showResult(Job& job);
    void listMessages(const Account& account, const QList<pop3::MessageSummary>& messages, const QSet<QString>& unseen);
    void learn(const Job& job);
    void showIdle();
    void updateTray();
    void finishRound();
    void endCancelled();
    void onRowsChanging();
    bool isOffline() const;
    void onOnlineChanged(bool online);
    void onGoingToSleep();
    void onWokeUp();
    void showOffline();
    std::chrono::milliseconds minute() const;

    AccountTable& m_table;
    StatusDisplay& m_display;
    TrayController& m_tray;
    pop3::MailClientFactory& m_clients;
    MailboxMemory* m_memory = nullptr;
    bool m_announceOnlyNew = false;
    int m_parallel = DEFAULT_PARALLEL_CHECKS;
    QPointer<MachineState> m_machine;
    Clock m_clock;
    CheckSchedule m_schedule;
    QPointer<QTimer> m_timer1;
    SummaryProvider m_summaryProvider;
    CredentialsProvider* m_credentials = nullptr;
    QPointer<SummaryList> m_summary;
    // Wakes the round when a result's wait for its turn runs out.
    QTimer m_turnTimer;
    QTimer m_wakeSettle;
    bool m_advancing = false;

    qint64 m_cas = 0;
    std::optional<Round> m_round;
    quint64 m_roundSerial = 0;
    QList<qint64> m_pendingTicks;
    bool m_checkNowPending = false;
    bool m_owedPending = false;
};

} // namespace posterak
