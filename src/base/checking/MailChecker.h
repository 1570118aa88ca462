#pragma once

#include "base/accounts/Account.h"
#include "base/memory/RememberedMailbox.h"
#include "base/pop3/Pop3Types.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QTimer;

namespace posterak {

class AccountCheck;
class AccountTable;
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
// without blocking: its effects on the status cell, Label1, Image1, the window icon and the tray happen in the
// fixed order the user sees, and the next account starts once the client has answered.
//
// With a mailbox memory, the balloon can count only the messages no balloon has counted before ("Upozorňovat
// jen na nové zprávy"): the sentences stay, the counts are of new messages, and a round whose mail is all old
// still puts the envelope in the tray, without a notification. Check now marks in the summary what no shown
// summary has listed yet. Rounds never overlap: a tick or a check now that
// arrives while a round runs waits for it (a waiting check now absorbs waiting ticks, since it checks
// every active account anyway).
//
// A round works on a copy of the accounts it checks, taken when it starts. Any change to the rows of the
// account table (the reload after the account editor) ends the running round early: the account being
// checked is aborted, no status cell of the old rows is written, the display returns to idle, the mail
// found so far is announced, and waiting ticks are then judged against the new rows.
//
// Drawing the display, the tray port, loading icons and creating the summary window are the main
// window's; this class holds no widget. The table, display, tray and session must outlive it.
class MailChecker : public QObject
{
    Q_OBJECT
public:
    // Gives the summary's list for check now, creating the summary window hidden when needed;
    // may give nullptr when there is none.
    using SummaryProvider = std::function<SummaryList*()>;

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

    // One minute has passed (Timer1's timeout).
    void tick();
    // Check every active account now, whatever its interval, and list the waiting messages.
    void checkNow();

    qint64 cas() const;
    bool isRunning() const;

Q_SIGNALS:
    void roundFinished();

private:
    enum class Kind { Scheduled, CheckNow };
    struct Job
    {
        int row = 0;
        Account account;
    };
    struct Round
    {
        Kind kind = Kind::Scheduled;
        QList<Job> jobs;
        qsizetype next = 0;
        QString statusBefore; // of the account being checked, restored when the check is cut short
        bool cancelled = false;
        bool mailWaiting = false;  // some account answered with messages
        QList<MailboxId> answered; // mailboxes whose messages a balloon at the end has counted
    };

    void startScheduled(const QList<qint64>& ticks);
    void startCheckNow();
    bool hasPending() const;
    void startPending();
    void checkNextAccount();
    void showChecking(const Job& job);
    void onCheckFinished();
    void listMessages(const Account& account, const QList<pop3::MessageSummary>& messages, const QSet<QString>& unseen);
    void finishAccount(const AccountCheck& check);
    void showIdle();
    void updateTray();
    void finishRound();
    void onRowsChanging();

    AccountTable& m_table;
    StatusDisplay& m_display;
    TrayController& m_tray;
    pop3::MailClientFactory& m_clients;
    MailboxMemory* m_memory = nullptr;
    bool m_announceOnlyNew = false;
    // The check of the account being checked; gone between accounts.
    std::unique_ptr<AccountCheck> m_check;
    QPointer<QTimer> m_timer1;
    SummaryProvider m_summaryProvider;
    QPointer<SummaryList> m_summary;

    qint64 m_cas = 0;
    std::optional<Round> m_round;
    QList<qint64> m_pendingTicks;
    bool m_checkNowPending = false;
};

} // namespace posterak
