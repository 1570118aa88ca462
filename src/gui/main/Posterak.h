#pragma once

#include "base/program/Program.h"
#include "gui/summary/SummaryHost.h"

#include <QMainWindow>
#include <QStringList>
#include <QSystemTrayIcon>
#include <functional>

class QAction;
class QLabel;
class QMenu;
class QTreeView;

namespace posterak {

class IconLoader;
class SystemTrayPort;

// The main window "POP3 Posterak": it lives for the whole run, shows the program it is given (the account table,
// the status display, the tray) and routes the menus and the tray's clicks; the summary and properties windows
// are its own. The rules behind its load, close and exit are in ProgramLifecycle; the window only shows, hides and
// ends.
//
// The confirmed exit removes the tray icon and leaves the event loop with QCoreApplication::exit(), never
// quit(): quit() first offers every window a close event, and a window that stores its values when closed
// (the configuration window) must not do so when the program ends. Windows are then destroyed with the
// main window, which sends no close event either.
class Posterak : public QMainWindow
{
    Q_OBJECT
public:
    // program: what the window shows, built on the tray port systemTray (when given: the desktop's tray, whose
    // clicks and menu the window then serves) or on another (a test's); icons: the state pictures, shared with the
    // tray. arguments: the command line after the program's name; exactly "noshow" starts hidden in the tray. The
    // program, the pictures and the tray port must outlive the window.
    Posterak(Program& program, IconLoader& icons, const QStringList& arguments, SystemTrayPort* systemTray = nullptr,
             QWidget* parent = nullptr);
    ~Posterak() override;

    // The load: hides the window for "noshow", reads the settings and the accounts, adds the tray icon;
    // then shows the window unless it starts hidden.
    void start();

    Program& program() { return m_program; }
    bool konec() const { return m_program.lifecycle().konec(); }
    QMenu* popupMenu() const { return m_mnuPopup; }

    // Whether the desktop has a tray to hide in; asked at every hide, since a tray may appear later.
    void setTrayAvailability(std::function<bool()> available);
    // How the confirmed exit ends the program (QCoreApplication::exit(0) unless a test replaces it).
    void setQuitAction(std::function<void()> quit);

    // The summary's list for check now; the summary window is created hidden, with its opening steps, when
    // it does not exist.
    SummaryList* ensureSummary();
    SummaryHost& summaryHost() { return m_summaryHost; }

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

    // Builds the window's controls before it is first shown.
    void setVisible(bool visible) override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void buildWindow();
    void buildControls();
    void buildMenuBar();
    void buildPopupMenu();
    void updateRunAtStart();
    void load();
    void showStatus();
    void hideToTray();
    void onTrayAppeared();
    void bringBack();

    Program& m_program;
    IconLoader& m_icons;
    SystemTrayPort* m_systemTray = nullptr;
    SummaryHost m_summaryHost;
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
