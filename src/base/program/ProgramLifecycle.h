#pragma once

#include "base/program/DataFolder.h"
#include "base/tray/TrayController.h"

namespace posterak {

class AccountTable;

// The main window's load, its close handling and the confirmed exit, as far as they touch the settings,
// the account table and the tray. Showing, hiding and ending the program are left to the window.
class ProgramLifecycle
{
public:
    // folder: where config.cfg and ucty.dat are read.
    ProgramLifecycle(TrayController& tray, AccountTable& accounts, DataFolder folder);

    // Reads config.cfg into poptimeout and the balloon time, refills the table from ucty.dat (every status
    // "Nečinný"; a missing or damaged file keeps what could be read, silently), then rebuilds the tray record
    // and adds the icon. Runs at start and again for every reload.
    void load(qint32& poptimeout);

    // The user closes or minimises the main window. Returns true when the close goes ahead (after the
    // confirmed exit); otherwise the tray icon has been put back and the window is to be hidden.
    bool closeRequested();

    // The user confirmed the exit: removes the tray icon. The window then ends the program at once.
    void exit();

    bool konec() const;

private:
    TrayController& m_tray;
    AccountTable& m_accounts;
    DataFolder m_folder;
    bool m_konec = false;
};

} // namespace posterak
