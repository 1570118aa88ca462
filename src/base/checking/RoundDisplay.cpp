/*
 * Keeps what the user sees of one round in step with its accounts' results. beginRound resets the
 * per-round state; showChecking saves an account's status cell and shows the checking state;
 * showResult writes the outcome to the cell and parks the account's summary rows and balloon line
 * in m_waiting under its index. listInOrder releases parked results only while the next index in
 * table order is present, and endRound flushes whatever is still parked, adds the balloon's ending
 * and marks the mailboxes that answered without error as announced.
 */
#include "base/checking/RoundDisplay.h"

#include "base/accounts/AccountTable.h"
#include "base/common/ErrorText.h"
#include "base/memory/MailboxMemory.h"
#include "base/pop3/SessionError.h"
#include "base/summary/SummaryList.h"
#include "base/text/DisplayText.h"
#include "base/tray/BalloonText.h"
#include "base/tray/StatusDisplay.h"
#include "base/tray/TrayController.h"

#include <QCoreApplication>
#include <utility>

namespace posterak {

using namespace Qt::StringLiterals;

namespace {

// Functions, not constants: the texts are looked up in the language chosen at start.
QString statusChecking()
{
    return QCoreApplication::translate("RoundDisplay", "Kontrola");
}

QString statusIdle()
{
    return QCoreApplication::translate("RoundDisplay", "Nečinný");
}

QString statusFailed()
{
    return QCoreApplication::translate("RoundDisplay", "Chyba");
}

QString labelChecking()
{
    return QCoreApplication::translate("RoundDisplay", "KONTROLA");
}

QString labelIdle()
{
    return QCoreApplication::translate("RoundDisplay", "NEČINNÝ");
}

QString labelOffline()
{
    return QCoreApplication::translate("RoundDisplay", "Bez připojení");
}

} // namespace

RoundDisplay::RoundDisplay(AccountTable& table, StatusDisplay& display, TrayController& tray, SummaryProvider summary,
                           MailboxMemory* memory, bool announceOnlyNew)
    : m_table(table), m_display(display), m_tray(tray), m_summaryProvider(std::move(summary)), m_memory(memory),
      m_announceOnlyNew(announceOnlyNew)
{
}

void RoundDisplay::setAnnounceOnlyNew(bool onlyNew)
{
    m_announceOnlyNew = onlyNew;
}

bool RoundDisplay::announceOnlyNew() const
{
    return m_announceOnlyNew;
}

void RoundDisplay::setSummaryProvider(SummaryProvider summary)
{
    m_summaryProvider = std::move(summary);
}

void RoundDisplay::clearSummary()
{
    // The provider is asked again at each check now, so a summary window built after the checker
    // is still found; a null answer leaves m_summary null, and list() then skips the rows.
    m_summary = m_summaryProvider ? m_summaryProvider() : nullptr;
    if (m_summary) {
        m_summary->clear();
    }
}

void RoundDisplay::beginRound(RoundKind kind, const QList<RoundAccount>& accounts)
{
    m_kind = kind;
    m_accounts = accounts;
    m_statusBefore.clear();
    m_waiting.clear();
    m_listedUpTo = 0;
    m_mailWaiting = false;
    m_answered.clear();
}

void RoundDisplay::showChecking(qsizetype account)
{
    const int row = m_accounts.at(account).row;
    // The old cell text is kept so that a check cut short by Aborted can put it back unchanged.
    m_statusBefore.insert(account, m_table.status(row));
    m_table.setStatus(row, statusChecking());
    m_display.setLabel(labelChecking());
    m_display.setImage(TrayIcon::Check);
    m_display.setWindowIcon(TrayIcon::Check);
    updateTray();
}

void RoundDisplay::showResult(qsizetype account, const AccountCheck::Outcome& outcome, const QString& nextAttempt)
{
    const RoundAccount& checked = m_accounts.at(account);
    const std::optional<pop3::Error>& error = outcome.error;
    Listed listed;
    // Rows come only from check now and only from an error-free check; a failed account may still
    // add a balloon line when its count is above zero.
    if (m_kind == RoundKind::CheckNow && !error) {
        listed.rows = rowsOf(checked.account, outcome.messages, outcome.unseen);
    }
    // Example: count 5, unannounced 2, only-new on with a memory: the balloon counts 2; without a
    // memory it counts 5 even with the flag on.
    const qint64 count = m_announceOnlyNew && m_memory ? outcome.unannounced : outcome.count;
    if (count > 0) {
        listed.count = count;
        listed.line = balloontext::accountLine(checked.account.name, count);
    }
    m_waiting.insert(account, listed);
    listInOrder();

    if (!error) {
        // The full count, not the unannounced one, so endRound can still show the envelope when
        // every waiting message is old.
        m_mailWaiting = m_mailWaiting || outcome.count > 0;
        m_answered.append(MailboxId::of(checked.account));
    }
    // The user is told in the tooltip when the password crossed the network without TLS.
    QString notice = outcome.plainLogin ? u"\n"_s + pop3::plainLoginNotice(checked.account.server) : QString();
    if (!outcome.notice.isEmpty()) {
        notice += u"\n"_s + outcome.notice;
    }
    if (!error) {
        m_table.setStatus(checked.row, statusIdle(), statusIdle() + notice);
    } else if (error->code == pop3::ErrorCode::Aborted) {
        // Cut short by a Quit from elsewhere: nothing was learnt about the mailbox.
        m_table.setStatus(checked.row, m_statusBefore.value(account));
    } else {
        QString tooltip = errorTooltip(*error) + notice;
        if (!nextAttempt.isEmpty()) {
            tooltip += u"\n"_s + nextAttempt;
        }
        m_table.setStatus(checked.row, statusFailed(), tooltip);
    }
    showIdle();
}

QList<SummaryRow> RoundDisplay::rowsOf(const Account& account, const QList<pop3::MessageSummary>& messages,
                                       const QSet<QString>& unseen)
{
    QList<SummaryRow> rows;
    for (const pop3::MessageSummary& message : messages) {
        SummaryRow row;
        row.account = account.name;
        row.from = displaytext::cutForReading(message.from);
        row.subject = displaytext::cutForReading(message.subject);
        row.number = message.number;
        row.server = account.server;
        row.user = account.user;
        row.uid = message.uid;
        // A message without a uid is never marked unseen.
        row.unseen = !message.uid.isEmpty() && unseen.contains(message.uid);
        rows.append(row);
    }
    return rows;
}

void RoundDisplay::listInOrder()
{
    // Example: results for indexes 2 then 0 arrive. 2 is parked; when 0 comes, 0 is listed and
    // m_listedUpTo becomes 1, and the loop stops because 1 is absent, so 2 waits for 1.
    while (m_waiting.contains(m_listedUpTo)) {
        list(m_waiting.take(m_listedUpTo));
        ++m_listedUpTo;
    }
}

void RoundDisplay::list(const Listed& listed)
{
    if (m_summary) {
        for (const SummaryRow& row : listed.rows) {
            m_summary->append(row);
        }
    }
    if (listed.count > 0) {
        // The tray's count and text grow by each account in turn; endRound reads the sum to decide
        // whether to announce.
        m_tray.setPocet(m_tray.pocet() + listed.count);
        m_tray.setText(m_tray.text() + listed.line);
    }
}

void RoundDisplay::showIdle()
{
    m_display.setLabel(labelIdle());
    m_display.setImage(TrayIcon::Error);
    m_display.setWindowIcon(TrayIcon::Error);
    updateTray();
}

void RoundDisplay::updateTray()
{
    // A scheduled check first repeats the last tray state, then rebuilds it; check now rebuilds first.
    if (m_kind == RoundKind::Scheduled) {
        m_tray.sendUnchanged();
        m_tray.SetNidData();
    } else {
        m_tray.SetNidData();
        m_tray.sendUnchanged();
    }
}

void RoundDisplay::endRound()
{
    // A round cut short: what its accounts answered, above ones that never will, in table order.
    for (const Listed& listed : std::as_const(m_waiting)) {
        // m_waiting is a QMap, so this walks the parked results by ascending index, keeping table
        // order across gaps left by accounts that never answered.
        list(listed);
    }
    m_waiting.clear();
    if (m_tray.pocet() > 0) {
        m_tray.setText(m_tray.text() + balloontext::ending(m_tray.pocet()));
        m_tray.setBublina1(true);
        m_tray.SetNidData();
        m_tray.sendUnchanged();
        // Only mailboxes whose check ended without error are in m_answered, so a failed account's
        // messages stay unannounced.
        if (m_memory) {
            for (const MailboxId& mailbox : std::as_const(m_answered)) {
                m_memory->markAnnounced(mailbox);
            }
        }
    } else if (m_mailWaiting && m_announceOnlyNew && m_memory) {
        // Nothing new: the envelope still says that mail waits, and no notification pops up for old mail.
        m_tray.setBublina1(true);
        m_tray.SetNidData();
        m_tray.sendUnchanged();
    }
    // Clearing here leaves m_kind and m_summary in place; the next beginRound resets the rest.
    m_accounts.clear();
    m_statusBefore.clear();
    m_listedUpTo = 0;
    m_answered.clear();
    m_mailWaiting = false;
}

// The label and the tray's tooltip say why nothing is checked; statuses, icons and the envelope stay.
void RoundDisplay::showOffline(bool offline)
{
    // The current label decides: going offline is skipped if the label already says so, and coming
    // back online changes only a label showing the offline text, so a checking label stays;
    // refreshTip runs only on a real change.
    if (offline == (m_display.label() == labelOffline())) {
        return;
    }
    m_display.setLabel(offline ? labelOffline() : labelIdle());
    m_tray.refreshTip();
}

} // namespace posterak
