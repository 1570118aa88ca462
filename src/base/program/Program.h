#pragma once

#include "base/accounts/AccountTable.h"
#include "base/auth/CredentialsProvider.h"
#include "base/auth/Keyring.h"
#include "base/checking/MachineState.h"
#include "base/checking/MailChecker.h"
#include "base/layout/WindowMemory.h"
#include "base/memory/MailboxMemory.h"
#include "base/pop3/SessionFactory.h"
#include "base/program/DataFolder.h"
#include "base/program/ProgramLifecycle.h"
#include "base/settings/IniSettings.h"
#include "base/tray/StatusDisplay.h"
#include "base/tray/TrayController.h"

#include <QObject>
#include <QTimer>

namespace posterak {

// The running program without its windows: built from the data folder, it owns the account table, the status
// display and the tray, the minute timer Timer1, the main session component POP (with the servers once seen with
// TLS and the pinned certificates), posterak.ini and where the windows remember their places, the mailbox memory,
// the accounts' credentials, the machine's state and the checker that ties them together. The main window
// receives it and shows what it holds; the desktop's tray (or a test's) is handed in, since drawing it is a
// window's business.
class Program : public QObject
{
    Q_OBJECT
public:
    static constexpr int TIMER1_INTERVAL_MS = 60000;

    // trayPort must outlive the program.
    Program(DataFolder folder, TrayPort& trayPort, QObject* parent = nullptr);
    ~Program() override;

    const DataFolder& folder() const { return m_folder; }

    AccountTable& accounts() { return m_accounts; }
    StatusDisplay& display() { return m_display; }
    TrayController& tray() { return m_tray; }
    ProgramLifecycle& lifecycle() { return m_lifecycle; }
    QTimer& timer1() { return m_timer1; }
    // The main session component POP: a session of its own for each account check; its time-out follows
    // poptimeout.
    pop3::SessionFactory& pop() { return m_pop; }
    // The main session's time-out in milliseconds (10000 until config.cfg says otherwise).
    qint32 poptimeout() const;
    void setPoptimeout(qint32 value);
    IniSettings& ini() { return m_ini; }
    WindowMemory& windowMemory() { return m_windowMemory; }
    // What the program remembers of each mailbox.
    MailboxMemory& mailboxes() { return m_mailboxes; }
    // The accounts' secrets beyond ucty.dat: the keyring and OAuth2 tokens (the editor signs in through it).
    AccountCredentials& credentials() { return m_credentials; }
    // Whether the machine is online and awake, as the system tells it; the rounds follow it.
    MachineState& machineState() { return m_machine; }
    // The minute counter, the scheduled round and check now; Timer1 ticks it.
    MailChecker& checker() { return m_checker; }

    // The load: config.cfg and ucty.dat read, the tray icon added. At start, and again for every reload.
    void load();
    // The memory keeps only the mailboxes of the accounts in the table (after the account editor saved them).
    void forgetGoneMailboxes();

private:
    // What the checker works with; called while the members are built, so it reads only those declared before it.
    MailChecker::Settings checkerSettings();

    DataFolder m_folder;
    StatusDisplay m_display;
    TrayController m_tray;
    AccountTable m_accounts;
    ProgramLifecycle m_lifecycle;
    QTimer m_timer1;
    pop3::SessionFactory m_pop;
    IniSettings m_ini;
    WindowMemory m_windowMemory{m_ini.settings()};
    MachineState m_machine;
    MailboxMemory m_mailboxes;
    Keyring m_keyring;
    AccountCredentials m_credentials{m_ini.settings(), m_keyring};
    // Declared after what it uses, so at exit it goes first and ends a running check quietly.
    MailChecker m_checker{m_accounts, m_display, m_tray, m_pop, checkerSettings()};
};

} // namespace posterak
