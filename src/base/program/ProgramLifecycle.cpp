/*
 * Loads settings and accounts and manages the tray icon around the main window's close and exit.
 */
#include "base/program/ProgramLifecycle.h"

#include "base/accounts/AccountFile.h"
#include "base/accounts/AccountTable.h"
#include "base/settings/ConfigFile.h"

namespace posterak {

ProgramLifecycle::ProgramLifecycle(TrayController& tray, AccountTable& accounts, DataFolder folder)
    : m_tray(tray), m_accounts(accounts), m_folder(std::move(folder))
{
}

void ProgramLifecycle::load(qint32& poptimeout)
{
    qint32 timeout = m_tray.timeout();
    // The tray's current balloon time is the default, and it stays in place when config.cfg cannot
    // be opened.
    nacti_nastaveni(m_folder.configFile(), poptimeout, timeout);
    m_tray.setTimeout(timeout);

    m_accounts.setAccounts(AccountFile::read(m_folder.accountFile()).accounts);

    m_tray.SetNidData();
    m_tray.add();
}

bool ProgramLifecycle::closeRequested()
{
    // The icon is removed on every close. Only an unconfirmed close rebuilds the record and adds
    // the icon back.
    m_tray.remove();
    if (m_konec) {
        return true;
    }
    m_tray.SetNidData();
    m_tray.add();
    return false;
}

void ProgramLifecycle::exit()
{
    m_konec = true;
    m_tray.remove();
}

bool ProgramLifecycle::konec() const
{
    return m_konec;
}

} // namespace posterak
