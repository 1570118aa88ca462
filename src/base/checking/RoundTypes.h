#pragma once

#include "base/accounts/Account.h"

namespace posterak {

// The two kinds of round: the minute's scheduled round, a count of each due account, and check now, which
// lists every active account's waiting messages.
enum class RoundKind {
    Scheduled,
    CheckNow,
};

// One account a round checks: its row in the account table as the round began, and the account as it was then.
struct RoundAccount
{
    int row = 0;
    Account account;
};

} // namespace posterak
