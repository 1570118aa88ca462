#pragma once

#include "base/pop3/MailClient.h"

#include <memory>

namespace posterak {

class AccountTable;
class CredentialsProvider;
class MailboxMemory;
class StatusDisplay;
class TrayController;
class WindowMemory;

namespace pop3 {
class SessionFactory;
}

// What the summary and properties windows use of the main window: the account table (read when an
// action needs an account), the status display and the tray, the main session, which the hand-over
// of mail ends first, where the windows remember their places (none: they open at their designed
// places), the mailbox memory (none: nothing is remembered), and who gives an account's credentials (none: the
// account's own password). All of them live as long as the main window.
struct SummaryContext
{
    // The windows' own sessions wait this long for a server, whatever the main session's time-out is.
    static constexpr int SESSION_TIMEOUT_MS = 10000;

    AccountTable& accounts;
    StatusDisplay& display;
    TrayController& tray;
    pop3::SessionFactory& mainPop;
    WindowMemory* memory = nullptr;
    MailboxMemory* mailboxes = nullptr;
    CredentialsProvider* credentials = nullptr;

    // A session for the windows' own use: their time-out, and the certificates the main session trusts.
    std::unique_ptr<pop3::MailClient> newSession() const;
};

} // namespace posterak
