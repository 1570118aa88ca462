#pragma once

#include "base/pop3/Pop3Types.h"

namespace posterak {

class AccountTable;
class CredentialsProvider;
class StatusDisplay;
class TrayController;
class WindowMemory;

namespace pop3 {
class MailboxSession;
}

// What the summary and properties windows use of the main window: the account table (read when an
// action needs an account), the status display and the tray, the main session, which the hand-over
// of mail ends first, where the windows remember their places (none: they open at their designed
// places), and who gives an account's credentials (none: the account's own password). All of them live as
// long as the main window.
struct SummaryContext
{
    // The windows' own sessions wait this long for a server, whatever the main session's time-out is.
    static constexpr int SESSION_TIMEOUT_MS = 10000;

    AccountTable& accounts;
    StatusDisplay& display;
    TrayController& tray;
    pop3::MailboxSession& mainPop;
    WindowMemory* memory = nullptr;
    CredentialsProvider* credentials = nullptr;

    // The options of the windows' own sessions: their time-out, and the certificates the main session trusts.
    pop3::SessionOptions sessionOptions() const;
};

} // namespace posterak
