#pragma once

#include "base/checking/AccountCheck.h"
#include "base/checking/RoundTypes.h"
#include "base/memory/RememberedMailbox.h"
#include "base/summary/SummaryList.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QString>
#include <functional>

namespace posterak {

class AccountTable;
class MailboxMemory;
class StatusDisplay;
class TrayController;

// What the user sees of a round: each account's status cell with its words ("Kontrola", "Nečinný", "Chyba" with
// the reason as its tooltip), Label1, Image1 and the window icon through the checking state and back, the tray
// after each of them (a scheduled round first repeats the last tray state, then rebuilds it; check now rebuilds
// first), check now's rows in the summary, and at the round's end the balloon (BalloonText's sentences). "Bez
// připojení" in the label while the machine has no network.
//
// With a mailbox memory, the balloon can count only the messages no balloon has counted before ("Upozorňovat
// jen na nové zprávy"): the sentences stay, the counts are of new messages, and a round whose mail is all old
// still puts the envelope in the tray, without a notification. Check now marks in the summary what no shown
// summary has listed yet.
//
// A result may come before the results of the accounts above it (an account whose server is slow gives up its
// turn): its status cell, label, icons and tray show it at once, but the balloon's lines and the summary's rows
// keep the account table's order whatever order the answers come in, so an account's lines and rows wait for
// those of the accounts above it. A round cut short announces what it has, in table order.
//
// When each effect comes is the round's (RunningRound); drawing them, loading icons and creating the summary
// window are the main window's. The table, display, tray and memory must outlive it.
class RoundDisplay
{
public:
    // Gives the summary's list for check now, creating the summary window hidden when needed; may give nullptr
    // when there is none.
    using SummaryProvider = std::function<SummaryList*()>;

    // The memory may be null: the round remembers nothing, and every message counts as new.
    RoundDisplay(AccountTable& table, StatusDisplay& display, TrayController& tray, SummaryProvider summary,
                 MailboxMemory* memory, bool announceOnlyNew);

    // Whether the balloon counts only the messages it has not counted before (needs a memory).
    void setAnnounceOnlyNew(bool onlyNew);
    bool announceOnlyNew() const;
    // The main window hands in its summary when it is built, after the program; an empty one: none.
    void setSummaryProvider(SummaryProvider summary);

    // Check now empties the summary's list before anything else.
    void clearSummary();
    // A round over these accounts begins; showChecking and showResult name them by their index here.
    void beginRound(RoundKind kind, const QList<RoundAccount>& accounts);
    void showChecking(qsizetype account);
    // nextAttempt: when a failing account is tried next ("Další pokus v 14:32."), or empty.
    void showResult(qsizetype account, const AccountCheck::Outcome& outcome, const QString& nextAttempt);
    // The round ended with an account's checking still shown: the display returns to idle.
    void showIdle();
    // The end of the round: the mail shown is announced.
    void endRound();
    // No round runs: the label and the tray's tooltip say whether the machine is offline.
    void showOffline(bool offline);

private:
    // What one account's result adds to the summary and to the balloon.
    struct Listed
    {
        QList<SummaryRow> rows;
        qint64 count = 0;
        QString line;
    };

    static QList<SummaryRow> rowsOf(const Account& account, const QList<pop3::MessageSummary>& messages,
                                    const QSet<QString>& unseen);
    // The results whose turn in table order has come go to the summary and the balloon.
    void listInOrder();
    void list(const Listed& listed);
    void updateTray();

    AccountTable& m_table;
    StatusDisplay& m_display;
    TrayController& m_tray;
    SummaryProvider m_summaryProvider;
    MailboxMemory* m_memory;
    bool m_announceOnlyNew;
    QPointer<SummaryList> m_summary;

    RoundKind m_kind = RoundKind::Scheduled;
    QList<RoundAccount> m_accounts;
    QHash<qsizetype, QString> m_statusBefore; // restored when a check is cut short
    QMap<qsizetype, Listed> m_waiting;        // results whose accounts above have not all answered yet
    qsizetype m_listedUpTo = 0;               // the accounts before this one are in the summary and the balloon
    bool m_mailWaiting = false;               // some account answered with messages
    QList<MailboxId> m_answered;              // mailboxes whose messages a balloon at the end has counted
};

} // namespace posterak
