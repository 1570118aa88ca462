/*
 * Ties the checking parts together: RoundQueue decides when a round is due, startRound() builds a
 * RunningRound from table rows, and RoundDisplay shows it. Each answer goes to the queue for the
 * schedule and next-attempt text, then to the display; at the end the round is deleted and the
 * display and queue are told. m_round is the running round, or null between rounds, and any change
 * to the table's rows cancels it.
 */
#include "base/checking/MailChecker.h"

#include "base/accounts/AccountTable.h"
#include "base/checking/RunningRound.h"

#include <algorithm>
#include <utility>

namespace posterak {

// settings is taken by value so that the summary provider and clock can be moved into the display
// and queue.
MailChecker::MailChecker(AccountTable& table, StatusDisplay& display, TrayController& tray,
                         pop3::MailClientFactory& clients, Settings settings, QObject* parent)
    : QObject(parent), m_table(table), m_clients(clients), m_memory(settings.memory),
      m_credentials(settings.credentials), m_limits{std::max(settings.parallelChecks, 1),
                                                    CheckingSettings::SESSIONS_PER_SERVER},
      m_display(table, display, tray, std::move(settings.summary), settings.memory, settings.announceOnlyNew),
      m_queue(table, settings.timer1, settings.machine, std::move(settings.clock))
{
    // A check now clears the summary as the queue starts it.
    connect(&m_queue, &RoundQueue::checkNowStarting, this, [this] { m_display.clearSummary(); });
    connect(&m_queue, &RoundQueue::roundDue, this, &MailChecker::startRound);
    connect(&m_queue, &RoundQueue::offlineChanged, this, [this](bool offline) { m_display.showOffline(offline); });

    // Row positions of a running round are only valid while the table keeps its rows.
    connect(&table, &AccountTable::modelAboutToBeReset, this, &MailChecker::onRowsChanging);
    connect(&table, &AccountTable::rowsAboutToBeRemoved, this, &MailChecker::onRowsChanging);
    connect(&table, &AccountTable::rowsAboutToBeInserted, this, &MailChecker::onRowsChanging);
    connect(&table, &AccountTable::rowsAboutToBeMoved, this, &MailChecker::onRowsChanging);
    connect(&table, &AccountTable::layoutAboutToBeChanged, this, &MailChecker::onRowsChanging);
}

MailChecker::~MailChecker()
{
    // At exit the windows go away with the program: a destroyed round ends its sessions quietly, showing nothing.
    if (m_round) {
        // Disconnecting first keeps signals the round sends while it is torn down from reaching
        // this checker as it is destroyed.
        disconnect(m_round, nullptr, this, nullptr);
        delete m_round;
    }
}

void MailChecker::setAnnounceOnlyNew(bool onlyNew)
{
    m_display.setAnnounceOnlyNew(onlyNew);
}

bool MailChecker::announceOnlyNew() const
{
    return m_display.announceOnlyNew();
}

void MailChecker::setSummaryProvider(RoundDisplay::SummaryProvider summary)
{
    m_display.setSummaryProvider(std::move(summary));
}

void MailChecker::tick()
{
    m_queue.tick();
}

void MailChecker::checkNow()
{
    m_queue.checkNow();
}

qint64 MailChecker::cas() const
{
    return m_queue.cas();
}

bool MailChecker::isRunning() const
{
    return m_queue.isRunning();
}

void MailChecker::startRound(RoundKind kind, const QList<int>& rows)
{
    QList<RoundAccount> accounts;
    // Rows are read from the table once here; after that the round works from these entries.
    for (int row : rows) {
        accounts.append({row, m_table.account(row)});
    }
    // The display learns the round's accounts before start(), so it is ready for any checking()
    // signal the round sends.
    m_display.beginRound(kind, accounts);
    m_round = new RunningRound(kind, accounts, m_limits, m_clients, m_memory, m_credentials, this);
    connect(m_round, &RunningRound::checking, this, [this](qsizetype account) { m_display.showChecking(account); });
    connect(m_round, &RunningRound::answered, this, &MailChecker::onAnswered);
    connect(m_round, &RunningRound::ended, this, &MailChecker::onEnded);
    m_round->start();
}

void MailChecker::onAnswered(qsizetype account, const AccountCheck::Outcome& outcome)
{
    const Account& checked = m_round->accounts().at(account).account;
    const std::optional<pop3::Error>& error = outcome.error;
    QString nextAttempt;
    // An aborted check leaves the schedule and backoff untouched and shows no next-attempt text;
    // any other error counts as a failure.
    if (!error || error->code != pop3::ErrorCode::Aborted) {
        m_queue.checked(checked, error.has_value());
        nextAttempt = m_queue.nextAttemptText(checked);
    }
    m_display.showResult(account, outcome, nextAttempt);
}

void MailChecker::onEnded(bool stillChecking)
{
    // The round may still be on the stack below this signal: it goes once the event loop has it back.
    disconnect(m_round, nullptr, this, nullptr);
    m_round->deleteLater();
    // m_round is null before the display and queue hear of the end, so nothing started from there
    // finds the old round.
    m_round = nullptr;
    // When the round ends with accounts still shown as checking, the idle state is shown before
    // the round's end.
    if (stillChecking) {
        m_display.showIdle();
    }
    m_display.endRound();
    m_queue.roundEnded();
    Q_EMIT roundFinished();
}

void MailChecker::onRowsChanging()
{
    if (m_round) {
        m_round->cancel();
    }
}

} // namespace posterak
