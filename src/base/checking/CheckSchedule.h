#pragma once

#include "base/accounts/Account.h"
#include "base/checking/BackOff.h"
#include "base/memory/RememberedMailbox.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <optional>

namespace posterak {

// Which accounts a scheduled round checks, beyond the due rule: a failing account backs off (BackOff), an account
// that came due while the machine was offline is owed a check, and after a sleep an account is owed one when its
// interval has passed on the clock since its last check, since the minutes slept were never ticked.
//
// Accounts are told apart by their mailbox, so that a reload of the account table keeps what was learnt. Which
// minute it is and what the time is are the round's.
class CheckSchedule
{
public:
    // The program's start: an account never checked counts its interval from here.
    explicit CheckSchedule(const QDateTime& start = {});

    // Whether the account is to be checked at one of these minutes (its interval text unusable: never).
    bool isDue(const Account& account, const QList<qint64>& minutes) const;
    // Its check at minute cas ended at the time `at`; failed: the server could not be reached or refused.
    void checked(const Account& account, qint64 cas, const QDateTime& at, bool failed);
    // The minute of its next attempt while it backs off.
    std::optional<qint64> nextAttempt(const Account& account) const;

    // A scheduled check that the account missed, since the machine was offline.
    void missed(const Account& account);
    bool isOwed(const Account& account) const;
    // Every account whose interval passed on the clock since its last check is owed one (after a sleep).
    void oweOverdue(const QList<Account>& accounts, const QDateTime& now);
    bool owesAny() const;
    void forgetOwed();

private:
    struct State
    {
        BackOff backOff;
        QDateTime lastCheck;
        bool owed = false;
    };

    QHash<MailboxId, State> m_states;
    QDateTime m_start;
};

} // namespace posterak
