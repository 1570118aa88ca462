#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <optional>

namespace posterak {

// The order in which a round shows its accounts when their checks run side by side.
//
// A round shows each account as a sequential round would: its "checking" effects, then, once its check has
// answered, its result, and only then the next account, in list order. Checks run side by side within limits
// that follow the servers (SessionLimits): the first account in list order that its mailbox and its server allow
// starts next, so the results of the accounts after the one being shown are usually in by the time its turn comes,
// and the round takes about as long as its slowest server's share instead of the sum of all. An account whose
// server is full waits for a session there to end while accounts at other servers start; its turn waits for it.
//
// One rule keeps a slow or dead server from holding back the accounts after it: once a later account's result has
// waited for its turn half as long again as its own check took (and at least MIN_HOLD_MS), the account being shown
// gives up its turn. Its status stays "checking" while the accounts after it are shown, and its result is shown
// when it comes. With one check at a time no account ever gives up its turn, and the order is exactly the
// sequential one. The wait is counted from when the account being shown started, so an account that had to wait
// for its server's limit is not taken for a slow one.
//
// Times are milliseconds of any steady clock; running the checks and showing the effects are the round's.
// Where an account's session goes: its server (host and port) and the mailbox on it.
struct SessionPlace
{
    QString server;
    QString mailbox;
};

// How many checks run at once: never two on one mailbox (many servers lock the maildrop and refuse the second
// login), at most perServer on one server (a provider's limit of connections from one address), at most total
// in all (the machine's descriptors and TLS handshakes).
struct SessionLimits
{
    int total = 1;
    int perServer = 1;
};

class EffectOrder
{
public:
    static constexpr qint64 MIN_HOLD_MS = 500;

    enum class StepKind {
        Checking, // the account's effects before its check: status, label, icons, tray
        Result,   // the account's effects after it: count, status, label, icons, tray
    };
    struct Step
    {
        StepKind kind;
        qsizetype account;
        friend bool operator==(const Step&, const Step&) = default;
    };

    // places: one per account, in list order.
    EffectOrder(QList<SessionPlace> places, SessionLimits limits);

    // The first account in list order whose check may start now within the limits, or none.
    std::optional<qsizetype> startNext(qint64 nowMs);
    void finished(qsizetype account, qint64 nowMs);

    // The next effect to show now, or none until another check ends or wakeAt() comes.
    std::optional<Step> nextStep(qint64 nowMs);
    // When nextStep() may give a step without another check ending: the end of a result's hold.
    std::optional<qint64> wakeAt() const;

    // Every account's result has been shown.
    bool isDone() const;
    // Accounts whose checking effects are shown and whose result is not yet.
    QList<qsizetype> shownChecking() const;

private:
    struct Account
    {
        SessionPlace place;
        qint64 startedAt = -1;
        qint64 finishedAt = -1;
        bool checkingShown = false;
        bool resultShown = false;
        bool yielded = false;
    };

    bool isFinished(qsizetype account) const;
    qint64 holdEnd(qsizetype account) const;
    std::optional<qsizetype> heldLater() const;

    bool mayStart(const Account& account) const;

    QList<Account> m_accounts;
    SessionLimits m_limits;
    int m_running = 0;
    QHash<QString, int> m_runningAt; // by server
    QSet<QString> m_busyMailboxes;   // by server and mailbox
    qsizetype m_turn = 0;            // the account whose turn it is
};

} // namespace posterak
