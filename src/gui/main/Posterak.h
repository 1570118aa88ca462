#pragma once

#include "base/accounts/AccountTable.h"
#include "base/auth/CredentialsProvider.h"
#include "base/auth/Keyring.h"
#include "base/checking/MachineState.h"
#include "base/checking/MailChecker.h"
#include "base/layout/WindowMemory.h"
#include "base/memory/MailboxMemory.h"
#include "base/pop3/SessionFactory.h"
#include "base/program/ProgramLifecycle.h"
#include "base/settings/IniSettings.h"
#include "base/tray/StatusDisplay.h"
#include "base/tray/TrayController.h"
#include "gui/main/IconLoader.h"
#include "gui/summary/SummaryHost.h"

#include <QMainWindow>
#include <QStringList>
#include <QSystemTrayIcon>
#include <QTimer>
#include <functional>

class QAction;
class QLabel;
class QMenu;
class QTreeView;

namespace posterak {

class SystemTrayPort;

// The main window "POP3 Posterak": it lives for the whole run, holds what the other windows share (the
// account table, the status display, the tray, the minute timer Timer1, the main session POP and where the
// windows remember their places) and routes the menus and the tray's clicks. The rules behind its load, close and exit
// are in ProgramLifecycle; the window only shows, hides and ends.
//
// The confirmed exit removes the tray icon and leaves the event loop with QCoreApplication::exit(), never
// quit(): quit() first offers every window a close event, and a window that stores its values when closed
// (the configuration window) must not do so when the program ends. Windows are then destroyed with the
// main window, which sends no close event either.
class Posterak : public QMainWindow
{
    Q_OBJECT
public:
    // arguments: the command line after the program's name; exactly "noshow" starts hidden in the tray.
    // trayPort: where tray calls go; the desktop's tray when none is given.
    explicit Posterak(const QStringList& arguments, TrayPort* trayPort = nullptr, QWidget* parent = nullptr);
    ~Posterak() override;

    // The load: hides the window for "noshow", reads the settings and the accounts, adds the tray icon;
    // then shows the window unless it starts hidden.
    void start();

    AccountTable& accountTable() { return m_accounts; }
    StatusDisplay& statusDisplay() { return m_display; }
    TrayController& tray() { return m_tray; }
    QTimer& timer1() { return m_timer1; }
    // The main session component POP: a session of its own for each account check; its time-out follows
    // poptimeout.
    pop3::SessionFactory& pop() { return m_pop; }
    qint32 poptimeout() const;
    // The main session's time-out in milliseconds (10000 until config.cfg says otherwise).
    void setPoptimeout(qint32 value);
    bool konec() const { return m_lifecycle.konec(); }
    QMenu* popupMenu() const { return m_mnuPopup; }

    // Whether the desktop has a tray to hide in; asked at every hide, since a tray may appear later.
    void setTrayAvailability(std::function<bool()> available);
    // How the confirmed exit ends the program (QCoreApplication::exit(0) unless a test replaces it).
    void setQuitAction(std::function<void()> quit);

    // The summary's list for check now; the summary window is created hidden, with its opening steps, when
    // it does not exist.
    SummaryList* ensureSummary();
    SummaryHost& summaryHost() { return m_summaryHost; }
    // The minute counter, the scheduled round and check now; Timer1 ticks it.
    MailChecker& checker() { return m_checker; }
    // Whether the machine is online and awake, as the system tells it; the rounds follow it.
    MachineState& machineState() { return m_machine; }
    // What the program remembers of each mailbox.
    MailboxMemory& mailboxes() { return m_mailboxes; }
    // The accounts' secrets beyond ucty.dat: the keyring and OAuth2 tokens (the editor signs in through it).
    AccountCredentials& credentials() { return m_credentials; }
    IniSettings& ini() { return m_ini; }

public Q_SLOTS:
    // Repeats the whole load in the running program (after the account editor saved the accounts).
    void reload();

    void mnu_define_Click();
    void mnu_checknow_Click();
    void mnu_info_Click();
    void mnu_exit_Click();
    void mnu_runatstart_Click();
    void configuration_Click();
    void mnuMaxim_Click();
    // The tray's left click after an announcement, and the menu items "Souhrn".
    void showSummary();

    void trayActivated(QSystemTrayIcon::ActivationReason reason);

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void buildControls();
    void buildMenus();
    void updateRunAtStart();
    void load();
    void showStatus();
    void hideToTray();
    void onTrayAppeared();
    void bringBack();
    // What the checker works with; called while the members are built, so it reads only those declared before it.
    MailChecker::Settings checkerSettings();

    StatusDisplay m_display;
    IconLoader m_icons;
    SystemTrayPort* m_systemTray = nullptr;
    TrayController m_tray;
    AccountTable m_accounts;
    ProgramLifecycle m_lifecycle;
    QTimer m_timer1;
    pop3::SessionFactory m_pop;
    IniSettings m_ini;
    MachineState m_machine;
    WindowMemory m_memory{m_ini.settings()};
    MailboxMemory m_mailboxes;
    Keyring m_keyring;
    AccountCredentials m_credentials{m_ini.settings(), m_keyring};
    SummaryHost m_summaryHost{
        SummaryContext{m_accounts, m_display, m_tray, m_pop, &m_memory, &m_mailboxes, &m_credentials}};
    // Declared after what it uses, so at exit it goes first and ends a running check quietly.
    MailChecker m_checker{m_accounts, m_display, m_tray, m_pop, checkerSettings()};
    bool m_noshow = false;
    bool m_hiding = false;
    std::function<bool()> m_trayAvailable;
    std::function<void()> m_quit;

    QLabel* m_image1 = nullptr;
    QLabel* m_label1 = nullptr;
    QTreeView* m_listView1 = nullptr;
    QMenu* m_mnuPopup = nullptr;
    QAction* m_runAtStart = nullptr;
};

} // namespace posterak
