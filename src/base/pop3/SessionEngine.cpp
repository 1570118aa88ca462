/*
 * Hands out POP3 sessions from the engine sessionEngine() returns, or, when that fails, from a
 * client that fails every call with the load error. That client keeps a generation counter. Each
 * call makes the counter odd (busy) and posts the failure through the event loop. The posted
 * answer fires only if no abort or newer call has moved the counter since, and abort() ends the
 * waiting call with an Aborted result.
 */
#include "base/pop3/SessionEngine.h"

#include "base/common/EngineModule.h"
#include "base/pop3/SessionError.h"

namespace posterak::pop3 {

namespace {

SessionEngine* registeredSessions = nullptr;

// Stands for a session when the engine cannot be loaded: every call ends, as a session's would, with the module's
// error, so that the account shows why.
class UnavailableClient : public MailClient
{
public:
    explicit UnavailableClient(Error error) : m_error(std::move(error)) {}

    // Busy exactly while the counter is odd, between a call and its answer or abort.
    bool isBusy() const override { return m_generation % 2 == 1; }
    void count(const Credentials&) override { fail(&MailClient::countFinished); }
    void scan(const Credentials&, const std::optional<MailboxStamp>&) override { fail(&MailClient::scanFinished); }
    void list(const Credentials&, const KnownSizes&) override { fail(&MailClient::listFinished); }
    void deleteMessages(const Credentials&, const QList<MessageRef>&) override { fail(&MailClient::deleteFinished); }
    void fetchHeader(const Credentials&, const MessageRef&) override { fail(&MailClient::headerFinished); }
    void abort() override
    {
        if (isBusy()) {
            ++m_generation;
            Q_EMIT m_aborted();
        }
    }

private:
    template <typename T> void fail(void (MailClient::*finished)(const Result<T>&))
    {
        // A call made while another waits first aborts that one, so the earlier call still gets
        // exactly one answer, Aborted, before the new one starts.
        abort();
        const quint64 current = ++m_generation;
        // Remembered so that abort() can answer the waiting call through its own finished signal.
        m_aborted = [this, finished] { Q_EMIT(this->*finished)(Result<T>(sessionError(ErrorCode::Aborted))); };
        QMetaObject::invokeMethod(
            this,
            [this, finished, current] {
                // The answer is queued, so it never arrives inside the call. The counter check
                // drops it when an abort or a later call came first: after call 1 (counter 1) and
                // call 2 (counter 3), the first posted answer sees 3, not 1.
                if (m_generation == current) {
                    ++m_generation;
                    Q_EMIT(this->*finished)(Result<T>(m_error));
                }
            },
            Qt::QueuedConnection);
    }

    Error m_error;
    quint64 m_generation = 0; // odd while a call waits for its answer
    std::function<void()> m_aborted;
};

} // namespace

posterak::Result<SessionEngine*> sessionEngine()
{
    return engine::part(registeredSessions);
}

void registerSessionEngine(SessionEngine* engine)
{
    registeredSessions = engine;
}

std::unique_ptr<MailClient> createSession(const SessionOptions& options)
{
    const posterak::Result<SessionEngine*> engine = sessionEngine();
    if (!engine.ok()) {
        // A failed lookup still yields a client; each of its calls then reports the lookup's
        // error.
        return std::make_unique<UnavailableClient>(engine.error());
    }
    return engine.value()->createSession(options);
}

} // namespace posterak::pop3
