/*
 * Runs one POP3 operation at a time over a Pop3Connection and emits its result through the
 * MailClient signal chosen when it started. Each public request first aborts any running operation
 * (prepare), then start creates a connection, wires its signals to onLoggedIn, onReply and end,
 * and sends the operation's opening commands. Replies feed the operation, and pump sends its next
 * commands while the connection wants them. When the operation finishes or ends with an error,
 * finish runs the stored report, which tears the connection down before emitting. The generation
 * counter, raised by every prepare and teardown, lets queued or nested callbacks tell that the
 * session has moved on.
 */
#include "engine/pop3/MailboxSession.h"

#include "base/pop3/CapabilityCache.h"
#include "base/pop3/CountOperation.h"
#include "base/pop3/DeleteOperation.h"
#include "base/pop3/HeaderOperation.h"
#include "base/pop3/ListOperation.h"
#include "base/pop3/ScanOperation.h"
#include "base/pop3/ServerAddress.h"
#include "base/pop3/SessionError.h"
#include "engine/pop3/Pop3Connection.h"

#include <QPointer>
#include <functional>
#include <utility>

namespace posterak::pop3 {

class MailboxSession::Private
{
public:
    explicit Private(MailboxSession* session) : q(session) {}

    // False when the session was destroyed by a slot of the aborted operation: then nothing may be touched.
    bool prepare();
    // Runs `operation`; `report` emits its result once it is finished.
    template <typename Operation, typename T>
    void start(std::unique_ptr<Operation> operation, const Credentials& credentials,
               void (MailClient::*finished)(const Result<T>&));
    void pump();
    void onLoggedIn();
    void onReply(const Pop3Reply& reply);
    void end(const Error& error);
    void finish();
    void teardown();

    MailboxSession* q;
    SessionOptions options;
    std::shared_ptr<CapabilityCache> cache = CapabilityCache::processWide();
    std::unique_ptr<MailboxOperation> operation;
    // Set by start and emptied by finish before it runs; it builds the Result from the operation
    // and emits the chosen signal.
    std::function<void()> report;
    // Raised by each prepare and teardown; a callback holding an older value belongs to an
    // operation that is gone.
    quint64 generation = 0;
    // Null between operations; teardown calls finish on it and drops the pointer rather than
    // deleting it here.
    Pop3Connection* connection = nullptr;
};

bool MailboxSession::Private::prepare()
{
    if (operation) {
        QPointer<MailboxSession> guard(q);
        // Repeats because a slot of the aborted operation's signal may start another operation on
        // this session; it stops once none runs or the session has been destroyed.
        while (guard && operation) {
            q->abort();
        }
        if (!guard) {
            return false;
        }
    }
    ++generation;
    return true;
}

template <typename Operation, typename T>
void MailboxSession::Private::start(std::unique_ptr<Operation> op, const Credentials& credentials,
                                    void (MailClient::*finished)(const Result<T>&))
{
    Operation* running = op.get();
    operation = std::move(op);
    // The raw pointer stays valid while the report reads it, because the operation is owned until
    // teardown, which runs only after the result is taken.
    report = [this, running, finished, notice = credentials.notice] {
        Result<T> result = running->result();
        result.setPlainLogin(connection && connection->plainLogin());
        QStringList notices;
        if (connection && !connection->tlsMemoryError().isEmpty()) {
            notices.append(tlsMemoryNotice(connection->tlsMemoryError()));
        }
        if (!notice.isEmpty()) {
            notices.append(notice);
        }
        // A TLS memory notice and a credentials notice become two lines, the TLS one first; with
        // neither the notice is empty.
        result.setNotice(notices.join(u'\n'));
        MailboxSession* session = q;
        // Teardown comes before the emit, so a slot sees the session idle and can start a new
        // operation on it at once.
        teardown();
        Q_EMIT(session->*finished)(result);
    };
    const posterak::Result<ServerAddress> address = ServerAddress::parse(credentials.server);
    if (!address.ok()) {
        // The call returns before its signal, also when there is nothing to connect to.
        const Error error = address.error();
        const quint64 current = generation;
        QMetaObject::invokeMethod(
            q,
            [this, error, current] {
                // A prepare or teardown since the error was queued means it belongs to an
                // operation that was replaced or already ended.
                if (generation == current && operation) {
                    end(error);
                }
            },
            Qt::QueuedConnection);
        return;
    }
    connection = new Pop3Connection(options);
    connection->setCapabilityCache(cache);
    QObject::connect(connection, &Pop3Connection::loggedIn, q, [this] { onLoggedIn(); });
    QObject::connect(connection, &Pop3Connection::replyReceived, q, [this](const Pop3Reply& r) { onReply(r); });
    QObject::connect(connection, &Pop3Connection::failed, q, [this](const Error& e) { end(e); });
    connection->open(address.value(), credentials);
    for (const Pop3Command& command : operation->opening()) {
        if (!connection->send(command)) {
            return;
        }
    }
}

void MailboxSession::Private::finish()
{
    // The report ends the operation it reports on; it is taken out of the session before it runs.
    const std::function<void()> reportNow = std::exchange(report, nullptr);
    reportNow();
}

void MailboxSession::Private::teardown()
{
    operation.reset();
    ++generation;
    if (connection) {
        // The connection may be on the stack below us, delivering the signal that ended the session.
        QObject::disconnect(connection, nullptr, q, nullptr);
        connection->finish();
        connection = nullptr;
    }
}

void MailboxSession::Private::pump()
{
    const quint64 current = generation;
    // Any extra time the operation asks for is added to the connection's deadline before more
    // commands go out.
    connection->extendDeadline(operation->takeExtraTime());
    while (connection && connection->wantsCommands()) {
        const std::optional<Pop3Command> next = operation->nextCommand();
        // A send can end the session on the spot (failed, then end and teardown), which raises the
        // generation and may clear the operation and connection; the loop must not touch them
        // after that.
        if (!next || !connection->send(*next) || generation != current) {
            return;
        }
    }
    // Replies come in reading the socket; the connection writes all that was queued once that read is done.
}

void MailboxSession::Private::onLoggedIn()
{
    operation->loggedIn();
    pump();
}

void MailboxSession::Private::onReply(const Pop3Reply& reply)
{
    operation->handle(reply);
    // A finished operation is reported at once; pump is only for one still waiting on replies.
    if (operation->finished()) {
        finish();
        return;
    }
    pump();
}

void MailboxSession::Private::end(const Error& error)
{
    // A failure arriving after the operation was reported or aborted has nothing to end.
    if (!operation) {
        return;
    }
    operation->end(error);
    finish();
}

MailboxSession::MailboxSession(QObject* parent) : MailClient(parent), d(std::make_unique<Private>(this))
{
}

MailboxSession::~MailboxSession()
{
    // A running operation is dropped here without its signal being emitted.
    d->teardown();
}

void MailboxSession::setOptions(const SessionOptions& options)
{
    d->options = options;
}

void MailboxSession::setCapabilityCache(std::shared_ptr<CapabilityCache> cache)
{
    d->cache = std::move(cache);
}

const SessionOptions& MailboxSession::options() const
{
    return d->options;
}

bool MailboxSession::isBusy() const
{
    return d->operation != nullptr;
}

void MailboxSession::count(const Credentials& credentials)
{
    if (d->prepare()) {
        d->start(std::make_unique<CountOperation>(), credentials, &MailboxSession::countFinished);
    }
}

void MailboxSession::scan(const Credentials& credentials, const std::optional<MailboxStamp>& last)
{
    if (d->prepare()) {
        d->start(std::make_unique<ScanOperation>(last), credentials, &MailboxSession::scanFinished);
    }
}

void MailboxSession::list(const Credentials& credentials, const KnownSizes& known)
{
    if (d->prepare()) {
        d->start(std::make_unique<ListOperation>(known), credentials, &MailboxSession::listFinished);
    }
}

void MailboxSession::deleteMessages(const Credentials& credentials, const QList<MessageRef>& messages)
{
    if (d->prepare()) {
        d->start(std::make_unique<DeleteOperation>(messages), credentials, &MailboxSession::deleteFinished);
    }
}

void MailboxSession::fetchHeader(const Credentials& credentials, const MessageRef& message)
{
    if (d->prepare()) {
        d->start(std::make_unique<HeaderOperation>(message), credentials, &MailboxSession::headerFinished);
    }
}

void MailboxSession::abort()
{
    if (isBusy()) {
        // Aborting goes through the same path as a failure, so the running operation's signal is
        // still emitted, carrying the Aborted error.
        d->end(sessionError(ErrorCode::Aborted));
    }
}

} // namespace posterak::pop3
