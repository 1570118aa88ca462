#pragma once

#include "base/accounts/Account.h"
#include "base/pop3/Pop3Types.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

class QTimer;

namespace posterak {

class AccountTable;
class CredentialsProvider;
class StatusDisplay;
class SummaryList;
class TrayController;

namespace pop3 {
class MailboxSession;
}

// The minute counter cas, the scheduled round and check now, with CheckAccount for each account.
//
// Each account's check runs on the main window's session without blocking: its effects on the status
// cell, Label1, Image1, the window icon and the tray happen in the fixed order the user sees, and the
// next account starts once the session has answered. Rounds never overlap: a tick or a check now that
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

    MailChecker(AccountTable& table, StatusDisplay& display, TrayController& tray, pop3::MailboxSession& session,
                QObject* parent = nullptr);
    ~MailChecker() override;

    // Timer1: check now switches it off for its run and on again at its end.
    void setTimer(QTimer* timer1);
    void setSummaryProvider(SummaryProvider provider);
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
    };

    void startScheduled(const QList<qint64>& ticks);
    void startCheckNow();
    bool hasPending() const;
    void startPending();
    void checkNextAccount();
    void startSession(const pop3::Credentials& credentials);
    void showChecking(const Job& job);
    void onCountFinished(const pop3::Result<int>& result);
    void onListFinished(const pop3::Result<QList<pop3::MessageSummary>>& result);
    void finishAccount(const std::optional<pop3::Error>& error, qint64 count, bool plainLogin);
    void showIdle();
    void updateTray();
    void finishRound();
    void onRowsChanging();

    AccountTable& m_table;
    StatusDisplay& m_display;
    TrayController& m_tray;
    QPointer<pop3::MailboxSession> m_session;
    QPointer<QTimer> m_timer1;
    SummaryProvider m_summaryProvider;
    CredentialsProvider* m_credentials = nullptr;
    quint64 m_credentialRequest = 0; // tells a late answer for an account no longer being checked
    QPointer<SummaryList> m_summary;

    qint64 m_cas = 0;
    std::optional<Round> m_round;
    bool m_waiting = false; // a session call of this round has not answered yet
    QList<qint64> m_pendingTicks;
    bool m_checkNowPending = false;
};

} // namespace posterak
