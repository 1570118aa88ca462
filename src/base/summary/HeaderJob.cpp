/*
 * Fetches the header of one summary row's message on its own session and reports it through the
 * loaded or failed signal. start resolves the row's account, asks for credentials, then calls
 * fetchHeader, and the session's headerFinished becomes one of the two signals unless abort came
 * first. A request counter discards credential replies from an earlier start. Failures found
 * inside start are emitted from the event loop.
 */
#include "base/summary/HeaderJob.h"

#include "base/accounts/AccountTable.h"
#include "base/auth/CredentialsProvider.h"
#include "base/common/ErrorText.h"
#include "base/pop3/MailClient.h"
#include "base/summary/MailboxKey.h"
#include "base/summary/SummaryList.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace posterak {

HeaderJob::HeaderJob(std::unique_ptr<pop3::MailClient> client, QObject* parent)
    : QObject(parent), m_session(client.release())
{
    m_session->setParent(this);
    connect(m_session, &pop3::MailClient::headerFinished, this, [this](const pop3::Result<pop3::HeaderInfo>& result) {
        if (m_aborted) {
            return;
        }
        if (result.ok()) {
            Q_EMIT loaded(result.value());
        } else {
            Q_EMIT failed(errorMessage(result.error()));
        }
    });
}

HeaderJob::~HeaderJob()
{
    // Cuts the session's signals off before teardown, so nothing the child session emits while it
    // is destroyed reaches this job.
    m_session->disconnect(this);
}

void HeaderJob::start(const SummaryRow* row, const AccountTable& accounts)
{
    // Each start clears an earlier abort, so an aborted job can be started again.
    m_aborted = false;
    if (!row) {
        failLater(QCoreApplication::translate("HeaderJob", "V souhrnu není vybrána žádná zpráva."));
        return;
    }
    const std::optional<int> account = MailboxKey::of(*row).findIn(accounts);
    if (!account) {
        failLater(MailboxKey::notFoundText());
        return;
    }
    const Account& found = accounts.account(*account);
    const pop3::MessageRef message{row->number, row->uid};
    // Only the newest request proceeds: a second start while credentials are pending makes the
    // earlier callback return.
    const quint64 request = ++m_request;
    QPointer<HeaderJob> self(this);
    CredentialsProvider::ask(m_credentials, found,
                             [self, request, message](const posterak::Result<pop3::Credentials>& credentials) {
                                 if (!self || self->m_aborted || request != self->m_request) {
                                     return;
                                 }
                                 if (!credentials.ok()) {
                                     Q_EMIT self->failed(errorMessage(credentials.error()));
                                     return;
                                 }
                                 self->m_session->fetchHeader(credentials.value(), message);
                             });
}

void HeaderJob::setCredentialsProvider(CredentialsProvider* provider)
{
    m_credentials = provider;
}

void HeaderJob::abort()
{
    m_aborted = true;
    m_session->abort();
}

QString HeaderJob::dateLine(const pop3::HeaderInfo& info)
{
    // Example: a date text D and a size of 12 give "D @ 12 kB".
    return info.date + u" @ "_s + QString::number(info.sizeKb) + u" kB"_s;
}

void HeaderJob::failLater(const QString& reason)
{
    // Queued rather than emitted at once, so slots connected after start returns still receive it,
    // and an abort in between silences it.
    QTimer::singleShot(0, this, [this, reason] {
        if (!m_aborted) {
            Q_EMIT failed(reason);
        }
    });
}

} // namespace posterak
