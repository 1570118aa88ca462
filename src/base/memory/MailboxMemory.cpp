/*
 * Passes every mailbox request to a MemoryBackend, which the registered or loaded memory engine
 * opens on first use. When there is no backend, read() and whenDone() answer by themselves, so
 * their callers get a reply either way, and every other request is dropped. registerMemoryEngine()
 * sets a file-wide pointer that memoryEngine() hands to engine::part(). callWhenQueuedRan()
 * delivers those stand-alone replies later, through the owner's event queue.
 */
#include "base/memory/MailboxMemory.h"

#include "base/common/EngineModule.h"

#include <QPointer>

namespace posterak {

namespace {

MemoryEngine* registeredMemory = nullptr;

} // namespace

Result<MemoryEngine*> memoryEngine()
{
    return engine::part(registeredMemory);
}

void registerMemoryEngine(MemoryEngine* engine)
{
    registeredMemory = engine;
}

MailboxMemory::MailboxMemory(const QString& path, QObject* parent) : QObject(parent), m_path(path)
{
}

MailboxMemory::~MailboxMemory() = default;

// Opened by the first request: a program that sits in the tray and checks nothing loads neither the engine nor the
// file. Without the engine nothing is remembered; the checks themselves then say why they fail.
MemoryBackend* MailboxMemory::backend()
{
    // m_unavailable keeps a failed engine load from being retried for this object's life; when the
    // engine loads but open() gives no backend, the next request tries again.
    if (!m_backend && !m_unavailable) {
        const Result<MemoryEngine*> engine = memoryEngine();
        m_unavailable = !engine.ok();
        if (engine.ok()) {
            m_backend = engine.value()->open(m_path);
        }
    }
    return m_backend.get();
}

void MailboxMemory::read(const MailboxId& id, bool withHeaders, QObject* context,
                         const std::function<void(const RememberedMailbox&)>& done)
{
    if (MemoryBackend* memory = backend()) {
        memory->read(id, withHeaders, context, done);
        return;
    }
    // Even without a backend a read answers, with a default RememberedMailbox (known and listed
    // false), and queued, so done never runs inside read().
    callWhenQueuedRan(this, context, [done] { done(RememberedMailbox{}); });
}

// Without a backend the mailbox is simply destroyed on this thread when the parameter goes out of
// scope.
void MailboxMemory::dispose(RememberedMailbox mailbox)
{
    if (MemoryBackend* memory = backend()) {
        memory->dispose(std::move(mailbox));
    }
}

// Here, and in each write below, a request made without a backend is dropped, not queued for
// later.
void MailboxMemory::apply(const MailboxId& id, MailboxNews news, qint64 when)
{
    if (MemoryBackend* memory = backend()) {
        memory->apply(id, std::move(news), when);
    }
}

void MailboxMemory::recordFailure(const MailboxId& id, qint64 when, const QString& error)
{
    if (MemoryBackend* memory = backend()) {
        memory->recordFailure(id, when, error);
    }
}

void MailboxMemory::markAnnounced(const MailboxId& id)
{
    if (MemoryBackend* memory = backend()) {
        memory->markAnnounced(id);
    }
}

void MailboxMemory::markSeen(const MailboxId& id, const QStringList& uids)
{
    if (MemoryBackend* memory = backend()) {
        memory->markSeen(id, uids);
    }
}

void MailboxMemory::forget(const MailboxId& id, const QStringList& uids)
{
    if (MemoryBackend* memory = backend()) {
        memory->forget(id, uids);
    }
}

void MailboxMemory::keepOnly(const QList<MailboxId>& ids)
{
    if (MemoryBackend* memory = backend()) {
        memory->keepOnly(ids);
    }
}

void MailboxMemory::whenDone(QObject* context, const std::function<void()>& done)
{
    if (MemoryBackend* memory = backend()) {
        memory->whenDone(context, done);
        return;
    }
    // With no backend nothing is pending, so done only waits for the calls already queued on this
    // object's thread.
    callWhenQueuedRan(this, context, done);
}

void callWhenQueuedRan(QObject* owner, const QPointer<QObject>& context, const std::function<void()>& done)
{
    // The QPointer copy is checked when the call runs, not when it is queued, so a context
    // destroyed in between silences done; a null context given at the start means done never runs.
    QMetaObject::invokeMethod(
        owner,
        [target = context, done] {
            if (target) {
                done();
            }
        },
        Qt::QueuedConnection);
}

} // namespace posterak
