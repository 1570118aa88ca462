/*
 * Runs one account's check as a chain of asynchronous steps: start() reads the remembered mailbox
 * when there is a memory, runSession() asks the credentials provider, login() picks one client
 * call by kind, and the answer comes back through onScanned, onCounted or onListed. Every ending
 * goes through finish(), which marks the check finished, gives the remembered mailbox back to the
 * memory and emits finished(). The m_finished flag guards each late callback, so an answer
 * arriving after abort() or a failure changes nothing.
 */
#include "base/checking/AccountCheck.h"

#include "base/auth/CredentialsProvider.h"
#include "base/memory/MailboxMemory.h"
#include "base/memory/MailboxNews.h"
#include "base/pop3/SessionError.h"

#include <QDateTime>
#include <QPointer>
#include <utility>

namespace posterak {

AccountCheck::AccountCheck(Kind kind, const Account& account, std::unique_ptr<pop3::MailClient> client,
                           MailboxMemory* memory, CredentialsProvider* credentials, QObject* parent)
    : QObject(parent), m_kind(kind), m_account(account), m_client(std::move(client)), m_memory(memory),
      m_credentials(credentials)
{
    // Each client signal has its own slot, but only the one matching the call that login() made is
    // expected to fire.
    connect(m_client.get(), &pop3::MailClient::scanFinished, this, &AccountCheck::onScanned);
    connect(m_client.get(), &pop3::MailClient::countFinished, this, &AccountCheck::onCounted);
    connect(m_client.get(), &pop3::MailClient::listFinished, this, &AccountCheck::onListed);
}

// Cutting the client's connections to this object first means no slot runs on a half-destroyed
// check while m_client is deleted with the members.
AccountCheck::~AccountCheck()
{
    // A destroyed client ends its session quietly.
    m_client->disconnect(this);
}

void AccountCheck::start()
{
    // Repeated calls are ignored, so the memory read and the session happen at most once.
    if (m_started) {
        return;
    }
    m_started = true;
    if (!m_memory) {
        runSession();
        return;
    }
    // The callback may arrive after abort() has already finished the check, so m_finished decides
    // whether a session still starts.
    m_memory->read(mailbox(), m_kind == Kind::CheckNow, this, [this](const RememberedMailbox& before) {
        if (!m_finished) {
            m_before = before;
            runSession();
        }
    });
}

void AccountCheck::runSession()
{
    QPointer<AccountCheck> self(this);
    // The provider may answer after this check is deleted, so the lambda holds a QPointer and
    // drops the answer when the check is gone or already ended.
    CredentialsProvider::ask(m_credentials, m_account, [self](const Result<pop3::Credentials>& credentials) {
        if (!self || self->m_finished) {
            return;
        }
        if (credentials.ok()) {
            self->login(credentials.value());
        } else {
            // No secret, no login: the account shows why, like a session's error.
            self->fail(credentials.error());
        }
    });
}

void AccountCheck::login(const pop3::Credentials& credentials)
{
    // Check now lists messages and sends the remembered headers; a scheduled check with a memory
    // scans from the remembered stamp; without a memory it only counts.
    if (m_kind == Kind::CheckNow) {
        m_client->list(credentials, m_before.knownHeaders());
    } else if (m_memory) {
        m_client->scan(credentials, m_before.stamp());
    } else {
        m_client->count(credentials);
    }
}

void AccountCheck::abort()
{
    if (m_finished) {
        return;
    }
    // With a session running, the abort goes through the client and the check ends when the client
    // reports back; otherwise nothing would ever answer, so it ends here.
    if (m_client->isBusy()) {
        m_client->abort();
        return;
    }
    // Still waiting for the memory or the credentials.
    m_outcome.error = pop3::sessionError(pop3::ErrorCode::Aborted);
    finish();
}

// The login and notice details are copied on success and failure alike; true means fail() has
// already finished the check, so the slot must stop.
template <typename T> bool AccountCheck::failed(const pop3::Result<T>& result)
{
    m_outcome.plainLogin = result.plainLogin();
    m_outcome.notice = result.notice();
    if (result.ok()) {
        return false;
    }
    fail(result.error());
    return true;
}

void AccountCheck::fail(const pop3::Error& error)
{
    m_outcome.error = error;
    // A failed check keeps the memory of the mailbox as it was; only the failure itself is noted.
    if (m_memory && error.code != pop3::ErrorCode::Aborted) {
        m_memory->recordFailure(mailbox(), QDateTime::currentMSecsSinceEpoch(), error.text);
    }
    finish();
}

void AccountCheck::onScanned(const pop3::Result<pop3::MailboxScan>& result)
{
    if (m_finished || failed(result)) {
        return;
    }
    const pop3::MailboxScan& scan = result.value();
    if (scan.listingRefused) {
        // STAT's count stands; which of the messages are new cannot be told without the listing, so none counts as
        // new, and the memory keeps what it knew until a check lists them again.
        m_outcome.count = scan.count;
        finish();
        return;
    }
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // learn() compares this scan with what was remembered; unannounced is read from news before
    // news is moved into the memory.
    MailboxNews news = MailboxNews::learn(m_before, {scan.count, scan.size, scan.messages}, now);
    m_outcome.count = scan.count;
    m_outcome.unannounced = news.unannounced;
    // m_memory is not null here, since scan() is only asked for when a memory exists.
    m_memory->apply(mailbox(), std::move(news), now);
    finish();
}

void AccountCheck::onCounted(const pop3::Result<int>& result)
{
    if (m_finished || failed(result)) {
        return;
    }
    m_outcome.count = result.value();
    // With nothing remembered, old and new cannot be told apart, so every waiting message counts
    // as unannounced.
    m_outcome.unannounced = result.value();
    finish();
}

void AccountCheck::onListed(const pop3::Result<QList<pop3::MessageSummary>>& result)
{
    if (m_finished || failed(result)) {
        return;
    }
    const QList<pop3::MessageSummary>& messages = result.value();
    m_outcome.count = int(messages.size());
    if (!m_memory) {
        m_outcome.messages = messages;
        m_outcome.unannounced = m_outcome.count;
        finish();
        return;
    }
    // A listing has no STAT size of its own; LIST's sizes add up to it (RFC 1939 section 5).
    qint64 size = 0;
    for (const pop3::MessageSummary& message : messages) {
        size += message.size;
    }
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    MailboxNews news = MailboxNews::learn(m_before, {m_outcome.count, size, messages}, now);
    // The outcome takes the message list produced by learn(), not the raw listing, and reads all
    // three fields before news is moved away.
    m_outcome.messages = news.messages;
    m_outcome.unannounced = news.unannounced;
    m_outcome.unseen = news.unseen;
    m_memory->apply(mailbox(), std::move(news), now);
    finish();
}

void AccountCheck::finish()
{
    // Set before the signal, so a receiver that reads isFinished() or calls abort() sees the check
    // as ended.
    m_finished = true;
    if (m_memory) {
        // std::exchange hands the remembered mailbox to the memory and leaves m_before empty.
        m_memory->dispose(std::exchange(m_before, {}));
    }
    Q_EMIT finished();
}

const Account& AccountCheck::account() const
{
    return m_account;
}

MailboxId AccountCheck::mailbox() const
{
    // The id is derived from the account on every call rather than stored.
    return MailboxId::of(m_account);
}

bool AccountCheck::isFinished() const
{
    return m_finished;
}

const AccountCheck::Outcome& AccountCheck::outcome() const
{
    return m_outcome;
}

} // namespace posterak
