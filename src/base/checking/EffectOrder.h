#pragma once

#include <QList>
#include <optional>

namespace posterak {

// The order in which a round shows its accounts when their checks run side by side.
//
// A round shows each account as a sequential round would: its "checking" effects, then, once its check has
// answered, its result, and only then the next account, in list order. Up to `parallel` checks run at once,
// started in list order, so the results of the accounts after the one being shown are usually in by the time its
// turn comes, and the round takes about as long as its slowest account instead of the sum of all.
//
// One rule keeps a slow or dead server from holding back the accounts after it: once a later account's result has
// waited for its turn half as long again as its own check took (and at least MIN_HOLD_MS), the account being shown
// gives up its turn. Its status stays "checking" while the accounts after it are shown, and its result is shown
// when it comes. With one check at a time no account ever gives up its turn, and the order is exactly the
// sequential one.
//
// Times are milliseconds of any steady clock; running the checks and showing the effects are the round's.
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

    EffectOrder(qsizetype accounts, int parallel);

    // The next account whose check may start now (in list order), or none while `parallel` run or all started.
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
        qint64 startedAt = -1;
        qint64 finishedAt = -1;
        bool checkingShown = false;
        bool resultShown = false;
        bool yielded = false;
    };

    bool isFinished(qsizetype account) const;
    qint64 holdEnd(qsizetype account) const;
    std::optional<qsizetype> heldLater() const;

    QList<Account> m_accounts;
    int m_parallel;
    int m_running = 0;
    qsizetype m_nextStart = 0;
    qsizetype m_turn = 0; // the account whose turn it is
};

} // namespace posterak
