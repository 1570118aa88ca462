/*
 * Builds the program's parts from the data folder and shares the session options among them.
 */
#include "base/program/Program.h"

#include "base/checking/CheckingSettings.h"
#include "base/memory/MailboxMemory.h"
#include "base/trust/CertificatePins.h"
#include "base/trust/TlsMemory.h"

namespace posterak {

using namespace Qt::StringLiterals;

// Members are built in declaration order, so m_folder is ready before m_lifecycle copies it and
// before the mailbox memory takes its file path. The account table starts with the idle status
// text.
Program::Program(DataFolder folder, TrayPort& trayPort, QObject* parent)
    : QObject(parent), m_folder(std::move(folder)), m_tray(m_display, trayPort), m_accounts(tr("Nečinný")),
      m_lifecycle(m_tray, m_accounts, m_folder), m_ini(m_folder.path),
      m_mailboxes(m_folder.filePath(QString::fromLatin1(MailboxMemory::FILE_NAME)))
{
    m_pop.setObjectName(u"POP"_s);
    // The servers once seen with TLS and the certificates the user trusts, kept across restarts; every session
    // of the program shares them (the summary's sessions take the main session's options).
    pop3::SessionOptions options = m_pop.options();
    options.tlsMemory = trust::TlsMemory::open(m_folder.filePath(QString::fromLatin1(trust::TlsMemory::TLS_FILE_NAME)));
    options.pins =
        trust::CertificatePins::open(m_folder.filePath(QString::fromLatin1(trust::CertificatePins::PIN_FILE_NAME)));
    m_pop.setOptions(options);

    m_timer1.setObjectName(u"Timer1"_s);
    m_timer1.setInterval(TIMER1_INTERVAL_MS);
    // The timer runs from construction, before load(), and ticks the checker every 60000 ms.
    m_timer1.start();
    connect(&m_timer1, &QTimer::timeout, &m_checker, &MailChecker::tick);
}

MailChecker::Settings Program::checkerSettings()
{
    MailChecker::Settings settings;
    settings.timer1 = &m_timer1;
    settings.memory = &m_mailboxes;
    settings.credentials = &m_credentials;
    settings.machine = &m_machine;
    // Both values are read from posterak.ini once, when the checker is built, so later changes to
    // the file do not reach the checker.
    settings.parallelChecks = CheckingSettings::parallelChecks(m_ini.settings());
    settings.announceOnlyNew = CheckingSettings::announceOnlyNew(m_ini.settings());
    return settings;
}

Program::~Program() = default;

qint32 Program::poptimeout() const
{
    return m_pop.options().timeoutMs;
}

void Program::setPoptimeout(qint32 value)
{
    pop3::SessionOptions options = m_pop.options();
    options.timeoutMs = value;
    m_pop.setOptions(options);
}

void Program::load()
{
    // The current time-out is the default, and it survives when config.cfg is missing or its first
    // line is not a number.
    qint32 poptimeout = this->poptimeout();
    m_lifecycle.load(poptimeout);
    setPoptimeout(poptimeout);
}

void Program::forgetGoneMailboxes()
{
    // Keeps only the mailbox ids of the accounts now in the table.
    m_mailboxes.keepOnly(MailboxId::of(m_accounts.accounts()));
}

} // namespace posterak
