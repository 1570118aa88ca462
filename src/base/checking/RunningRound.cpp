#include "base/checking/RunningRound.h"

#include "base/pop3/MailClient.h"
#include "base/pop3/ServerAddress.h"

#include <algorithm>
#include <utility>

namespace posterak {

using namespace Qt::StringLiterals;

namespace {

bool wasAborted(const AccountCheck& check)
{
    const std::optional<pop3::Error>& error = check.outcome().error;
    return error && error->code == pop3::ErrorCode::Aborted;
}

// The server is its host and port, however the account writes it ("host", "pop3s://HOST:995"); a server field
// that does not parse stands for itself, and its check fails at once.
SessionPlace placeOf(const Account& account)
{
    const Result<pop3::ServerAddress> address = pop3::ServerAddress::parse(account.server);
    const QString server =
        address.ok() ? u"%1:%2"_s.arg(address.value().host().toLower()).arg(address.value().port()) : account.server;
    return {server, account.user};
}

QList<SessionPlace> placesOf(const QList<RoundAccount>& accounts)
{
    QList<SessionPlace> places;
    for (const RoundAccount& account : accounts) {
        places.append(placeOf(account.account));
    }
    return places;
}

} // namespace

RunningRound::RunningRound(RoundKind kind, QList<RoundAccount> accounts, SessionLimits limits,
                           pop3::MailClientFactory& clients, MailboxMemory* memory, CredentialsProvider* credentials,
                           QObject* parent)
    : QObject(parent), m_kind(kind), m_accounts(std::move(accounts)), m_checks(std::size_t(m_accounts.size())),
      m_order(placesOf(m_accounts), limits), m_clients(clients), m_memory(memory), m_credentials(credentials)
{
    m_turnTimer.setSingleShot(true);
    connect(&m_turnTimer, &QTimer::timeout, this, &RunningRound::advance);
}

RunningRound::~RunningRound()
{
    // A destroyed check ends its session quietly, showing nothing.
    for (std::unique_ptr<AccountCheck>& check : m_checks) {
        if (check) {
            disconnect(check.get(), nullptr, this, nullptr);
            check.reset();
        }
    }
}

RoundKind RunningRound::kind() const
{
    return m_kind;
}

const QList<RoundAccount>& RunningRound::accounts() const
{
    return m_accounts;
}

void RunningRound::start()
{
    m_clock.start();
    advance();
}

void RunningRound::cancel()
{
    if (m_cancelled || m_ended) {
        return;
    }
    m_cancelled = true;
    QMetaObject::invokeMethod(this, &RunningRound::advance, Qt::QueuedConnection);
}

// Starts what may start and shows what may be shown, in the order EffectOrder gives.
void RunningRound::advance()
{
    if (m_ended || m_advancing) {
        return;
    }
    if (m_cancelled) {
        endCancelled();
        return;
    }
    m_advancing = true;
    const qint64 now = m_clock.elapsed();
    while (const std::optional<qsizetype> index = m_order.startNext(now)) {
        startCheck(*index);
    }
    // One step at a time, each from the event loop, as one account after another would be shown: what happens
    // between two accounts (a reload of the rows, a Quit) comes between them here too.
    const std::optional<EffectOrder::Step> step = m_order.nextStep(now);
    if (step) {
        if (step->kind == EffectOrder::StepKind::Checking) {
            Q_EMIT checking(step->account);
        } else {
            // The check may still be on the stack below a queued call: it goes once the event loop has it back.
            AccountCheck* check = m_checks.at(std::size_t(step->account)).release();
            disconnect(check, nullptr, this, nullptr);
            check->deleteLater();
            Q_EMIT answered(step->account, check->outcome());
        }
    }
    m_advancing = false;
    if (step || m_cancelled) {
        QMetaObject::invokeMethod(this, &RunningRound::advance, Qt::QueuedConnection);
    } else if (m_order.isDone()) {
        m_turnTimer.stop();
        m_ended = true;
        Q_EMIT ended(false);
    } else if (const std::optional<qint64> wake = m_order.wakeAt()) {
        m_turnTimer.start(int(std::max<qint64>(*wake - now, 0)));
    }
}

void RunningRound::startCheck(qsizetype index)
{
    const AccountCheck::Kind kind =
        m_kind == RoundKind::CheckNow ? AccountCheck::Kind::CheckNow : AccountCheck::Kind::Scheduled;
    std::unique_ptr<AccountCheck>& check = m_checks.at(std::size_t(index));
    check = std::make_unique<AccountCheck>(kind, m_accounts.at(index).account, m_clients.createClient(), m_memory,
                                           m_credentials);
    connect(check.get(), &AccountCheck::finished, this, [this, index] { onCheckFinished(index); });
    check->start();
}

void RunningRound::onCheckFinished(qsizetype index)
{
    if (m_ended) {
        return;
    }
    std::unique_ptr<AccountCheck>& check = m_checks.at(std::size_t(index));
    const bool turnShown = m_order.shownChecking().contains(index);
    if (!m_cancelled && wasAborted(*check) && !turnShown) {
        // A Quit from elsewhere reached a check whose turn had not come: checked one after another, the account
        // would have started after it, so it starts again.
        disconnect(check.get(), nullptr, this, nullptr);
        check.release()->deleteLater();
        QMetaObject::invokeMethod(
            this,
            [this, index] {
                if (!m_cancelled && !m_ended) {
                    startCheck(index);
                }
            },
            Qt::QueuedConnection);
        return;
    }
    m_order.finished(index, m_clock.elapsed());
    // Effects are shown from the event loop, never from inside the session's own signal.
    QMetaObject::invokeMethod(this, &RunningRound::advance, Qt::QueuedConnection);
}

// Every check still running is aborted and dropped; no result of this round is shown any more.
void RunningRound::endCancelled()
{
    const bool stillChecking = !m_order.shownChecking().isEmpty();
    for (std::unique_ptr<AccountCheck>& owned : m_checks) {
        if (owned) {
            AccountCheck* check = owned.release();
            disconnect(check, nullptr, this, nullptr);
            check->abort();
            check->deleteLater();
        }
    }
    m_turnTimer.stop();
    m_ended = true;
    Q_EMIT ended(stillChecking);
}

} // namespace posterak
