#include "base/program/ProgramLifecycle.h"

#include "base/accounts/AccountFile.h"
#include "base/accounts/AccountTable.h"
#include "base/settings/ConfigFile.h"
#include "base/settings/DataDir.h"

namespace posterak {

using namespace Qt::StringLiterals;

ProgramLifecycle::ProgramLifecycle(TrayController& tray, AccountTable& accounts) : m_tray(tray), m_accounts(accounts)
{
}

void ProgramLifecycle::load(qint32& poptimeout)
{
    qint32 timeout = m_tray.timeout();
    nacti_nastaveni(DataDir::filePath(u"config.cfg"_s), poptimeout, timeout);
    m_tray.setTimeout(timeout);

    m_accounts.setAccounts(AccountFile::read(DataDir::filePath(u"ucty.dat"_s)).accounts);

    m_tray.SetNidData();
    m_tray.add();
}

bool ProgramLifecycle::closeRequested()
{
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
