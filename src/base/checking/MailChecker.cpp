#include "base/checking/MailChecker.h"

#include "base/accounts/AccountTable.h"
#include "base/auth/CredentialsProvider.h"
#include "base/checking/DueRule.h"
#include "base/common/ErrorText.h"
#include "base/pop3/MailboxSession.h"
#include "base/pop3/SessionError.h"
#include "base/summary/SummaryList.h"
#include "base/text/DisplayText.h"
#include "base/tray/StatusDisplay.h"
#include "base/tray/TrayController.h"

#include <QTimer>
#include <algorithm>
#include <utility>

namespace posterak {

using namespace Qt::StringLiterals;

namespace {

const QString CRLF = u"\r\n"_s;

// Functions, not constants: the texts are looked up in the language chosen at start.
QString statusChecking()
{
    return MailChecker::tr("Kontrola");
}

QString statusIdle()
{
    return MailChecker::tr("Nečinný");
}

QString statusFailed()
{
    return MailChecker::tr("Chyba");
}

QString labelChecking()
{
    return MailChecker::tr("KONTROLA");
}

QString labelIdle()
{
    return MailChecker::tr("NEČINNÝ");
}

pop3::Credentials credentialsOf(const Account& account)
{
    return {account.server, account.user, account.password};
}

} // namespace

MailChecker::MailChecker(AccountTable& table, StatusDisplay& display, TrayController& tray,
                         pop3::MailboxSession& session, QObject* parent)
    : QObject(parent), m_table(table), m_display(display), m_tray(tray), m_session(&session)
{
    connect(&session, &pop3::MailboxSession::countFinished, this, &MailChecker::onCountFinished);
    connect(&session, &pop3::MailboxSession::listFinished, this, &MailChecker::onListFinished);
    // Row positions of a running round are only valid while the table keeps its rows.
    connect(&table, &AccountTable::modelAboutToBeReset, this, &MailChecker::onRowsChanging);
    connect(&table, &AccountTable::rowsAboutToBeRemoved, this, &MailChecker::onRowsChanging);
    connect(&table, &AccountTable::rowsAboutToBeInserted, this, &MailChecker::onRowsChanging);
    connect(&table, &AccountTable::rowsAboutToBeMoved, this, &MailChecker::onRowsChanging);
    connect(&table, &AccountTable::layoutAboutToBeChanged, this, &MailChecker::onRowsChanging);
}

MailChecker::~MailChecker()
{
    // At exit the windows go away with the program: end our session quietly, showing nothing.
    if (m_session) {
        disconnect(m_session, nullptr, this, nullptr);
        if (m_waiting) {
            m_session->abort();
        }
    }
}

void MailChecker::setTimer(QTimer* timer1)
{
    m_timer1 = timer1;
}

void MailChecker::setSummaryProvider(SummaryProvider provider)
{
    m_summaryProvider = std::move(provider);
}

void MailChecker::setCredentialsProvider(CredentialsProvider* provider)
{
    m_credentials = provider;
}

qint64 MailChecker::cas() const
{
    return m_cas;
}

bool MailChecker::isRunning() const
{
    return m_round.has_value();
}

void MailChecker::tick()
{
    ++m_cas;
    if (m_round || hasPending()) {
        m_pendingTicks.append(m_cas);
        return;
    }
    startScheduled({m_cas});
}

void MailChecker::checkNow()
{
    if (m_round || hasPending()) {
        m_checkNowPending = true;
        return;
    }
    startCheckNow();
}

void MailChecker::startScheduled(const QList<qint64>& ticks)
{
    Round round;
    round.kind = Kind::Scheduled;
    for (int row = 0; row < m_table.rowCount(); ++row) {
        const Account& account = m_table.account(row);
        if (!account.active) {
            continue;
        }
        const bool due = std::any_of(ticks.begin(), ticks.end(),
                                     [&account](qint64 minute) { return isDue(minute, account.interval); });
        if (due) {
            round.jobs.append({row, account});
        }
    }
    if (round.jobs.isEmpty()) {
        return;
    }
    m_round = std::move(round);
    checkNextAccount();
}

void MailChecker::startCheckNow()
{
    m_pendingTicks.clear();
    m_checkNowPending = false;

    Round round;
    round.kind = Kind::CheckNow;
    m_round = std::move(round);

    // Creating the summary window runs its opening steps (display and tray), so it comes before anything else.
    m_summary = m_summaryProvider ? m_summaryProvider() : nullptr;
    if (m_summary) {
        m_summary->clear();
    }
    if (m_session) {
        m_session->abort();
    }
    if (m_timer1) {
        m_timer1->stop();
    }
    // The provider may have let the table change; take the rows as they are now.
    for (int row = 0; row < m_table.rowCount(); ++row) {
        const Account& account = m_table.account(row);
        if (account.active) {
            m_round->jobs.append({row, account});
        }
    }
    m_round->cancelled = false;
    checkNextAccount();
}

bool MailChecker::hasPending() const
{
    return m_checkNowPending || !m_pendingTicks.isEmpty();
}

void MailChecker::startPending()
{
    if (m_round) {
        return;
    }
    if (m_checkNowPending) {
        startCheckNow();
    } else if (!m_pendingTicks.isEmpty()) {
        startScheduled(std::exchange(m_pendingTicks, {}));
    }
}

void MailChecker::checkNextAccount()
{
    if (!m_round) {
        return;
    }
    if (m_round->cancelled || m_round->next >= m_round->jobs.size() || !m_session) {
        finishRound();
        return;
    }
    const Job& job = m_round->jobs.at(m_round->next);
    showChecking(job);
    // Set before the call: a session may answer from inside it.
    m_waiting = true;
    if (!m_credentials) {
        startSession(credentialsOf(job.account));
        return;
    }
    const quint64 request = ++m_credentialRequest;
    QPointer<MailChecker> self(this);
    m_credentials->credentials(job.account, [self, request](const posterak::Result<pop3::Credentials>& credentials) {
        if (!self || request != self->m_credentialRequest || !self->m_waiting || !self->m_round) {
            return;
        }
        if (self->m_round->cancelled) {
            self->m_waiting = false;
            self->finishAccount(pop3::sessionError(pop3::ErrorCode::Aborted), 0, false);
            return;
        }
        if (!credentials.ok()) {
            // No secret, no login: the account shows why, and the round goes on.
            self->m_waiting = false;
            self->finishAccount(credentials.error(), 0, false);
            return;
        }
        self->startSession(credentials.value());
    });
}

void MailChecker::startSession(const pop3::Credentials& credentials)
{
    if (m_round->kind == Kind::CheckNow) {
        m_session->list(credentials);
    } else {
        m_session->count(credentials);
    }
}

void MailChecker::showChecking(const Job& job)
{
    m_round->statusBefore = m_table.status(job.row);
    m_table.setStatus(job.row, statusChecking());
    m_display.setLabel(labelChecking());
    m_display.setImage(TrayIcon::Check);
    m_display.setWindowIcon(TrayIcon::Check);
    updateTray();
}

void MailChecker::onCountFinished(const pop3::Result<int>& result)
{
    if (!m_waiting || !m_round || m_round->kind != Kind::Scheduled) {
        return;
    }
    m_waiting = false;
    if (result.ok()) {
        finishAccount(std::nullopt, result.value(), result.plainLogin());
    } else {
        finishAccount(result.error(), 0, result.plainLogin());
    }
}

void MailChecker::onListFinished(const pop3::Result<QList<pop3::MessageSummary>>& result)
{
    if (!m_waiting || !m_round || m_round->kind != Kind::CheckNow) {
        return;
    }
    m_waiting = false;
    if (!result.ok()) {
        finishAccount(result.error(), 0, result.plainLogin());
        return;
    }
    const Account& account = m_round->jobs.at(m_round->next).account;
    if (m_summary) {
        for (const pop3::MessageSummary& message : result.value()) {
            SummaryRow row;
            row.account = account.name;
            row.from = displaytext::cutForReading(message.from);
            row.subject = displaytext::cutForReading(message.subject);
            row.number = message.number;
            row.server = account.server;
            row.user = account.user;
            row.uid = message.uid;
            m_summary->append(row);
        }
    }
    finishAccount(std::nullopt, result.value().size(), result.plainLogin());
}

void MailChecker::finishAccount(const std::optional<pop3::Error>& error, qint64 count, bool plainLogin)
{
    const Job job = m_round->jobs.at(m_round->next);
    ++m_round->next;

    if (count > 0) {
        m_tray.setPocet(m_tray.pocet() + count);
        // %n: the sentence is "zpráv" whatever the count in Czech; a translation may have its plural forms.
        m_tray.setText(m_tray.text() + tr("Na účtu '%1' máte %n zpráv.", nullptr, int(count)).arg(job.account.name) +
                       CRLF);
    }
    // After a change of the rows this position may name another account, or none.
    // The user is told in the tooltip when the password crossed the network without TLS.
    const QString notice = plainLogin ? u"\n"_s + pop3::plainLoginNotice() : QString();
    if (!m_round->cancelled) {
        if (!error) {
            m_table.setStatus(job.row, statusIdle(), statusIdle() + notice);
        } else if (error->code == pop3::ErrorCode::Aborted) {
            // Cut short by a Quit from elsewhere: nothing was learnt about the mailbox.
            m_table.setStatus(job.row, m_round->statusBefore);
        } else {
            m_table.setStatus(job.row, statusFailed(), errorTooltip(*error) + notice);
        }
    }
    showIdle();
    // The next account starts from the event loop, never from inside the session's own signal.
    QMetaObject::invokeMethod(this, &MailChecker::checkNextAccount, Qt::QueuedConnection);
}

void MailChecker::showIdle()
{
    m_display.setLabel(labelIdle());
    m_display.setImage(TrayIcon::Error);
    m_display.setWindowIcon(TrayIcon::Error);
    updateTray();
}

void MailChecker::updateTray()
{
    // A scheduled check first repeats the last tray state, then rebuilds it; check now rebuilds first.
    if (m_round->kind == Kind::Scheduled) {
        m_tray.sendUnchanged();
        m_tray.SetNidData();
    } else {
        m_tray.SetNidData();
        m_tray.sendUnchanged();
    }
}

void MailChecker::finishRound()
{
    const Kind kind = m_round->kind;
    if (m_tray.pocet() > 0) {
        m_tray.setText(m_tray.text() + tr("Celkem: %n zpráv na všech účtech.", nullptr, int(m_tray.pocet())) + CRLF +
                       tr("Klikněte na ikonu pro stažení."));
        m_tray.setBublina1(true);
        m_tray.SetNidData();
        m_tray.sendUnchanged();
    }
    if (kind == Kind::CheckNow && m_timer1) {
        m_timer1->start();
    }
    m_round.reset();
    Q_EMIT roundFinished();
    QMetaObject::invokeMethod(this, &MailChecker::startPending, Qt::QueuedConnection);
}

void MailChecker::onRowsChanging()
{
    if (!m_round || m_round->cancelled) {
        return;
    }
    m_round->cancelled = true;
    if (m_waiting && m_session && m_session->isBusy()) {
        m_session->abort();
    }
}

} // namespace posterak
