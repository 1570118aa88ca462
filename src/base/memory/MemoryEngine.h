#pragma once

#include "base/common/Result.h"
#include "base/memory/MailboxNews.h"
#include "base/memory/RememberedMailbox.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>

namespace posterak {

// The engine's side of MailboxMemory (src/engine/memory): the SQLite file on a thread of its own. Every call is as
// MailboxMemory's of the same name.
class MemoryBackend
{
public:
    virtual ~MemoryBackend() = default;

    virtual void read(const MailboxId& id, bool withHeaders, QObject* context,
                      const std::function<void(const RememberedMailbox&)>& done) = 0;
    virtual void dispose(RememberedMailbox mailbox) = 0;
    virtual void apply(const MailboxId& id, MailboxNews news, qint64 when) = 0;
    virtual void recordFailure(const MailboxId& id, qint64 when, const QString& error) = 0;
    virtual void markAnnounced(const MailboxId& id) = 0;
    virtual void markSeen(const MailboxId& id, const QStringList& uids) = 0;
    virtual void forget(const MailboxId& id, const QStringList& uids) = 0;
    virtual void keepOnly(const QList<MailboxId>& ids) = 0;
    virtual void whenDone(QObject* context, const std::function<void()>& done) = 0;
};

// Calls `done` on `owner`'s thread once the calls queued there now have run, unless `context` is gone by then.
void callWhenQueuedRan(QObject* owner, const QPointer<QObject>& context, const std::function<void()>& done);

class MemoryEngine
{
public:
    virtual ~MemoryEngine() = default;
    // The memory in the file at `path` (empty: for this run only), on the calling thread.
    virtual std::unique_ptr<MemoryBackend> open(const QString& path) = 0;
};

// The engine's part for the mailbox memory: the one registered, else the module's (engine::loadModule()), else why
// not.
Result<MemoryEngine*> memoryEngine();
// For a program that links the engine in; `engine` must outlive every use.
void registerMemoryEngine(MemoryEngine* engine);

} // namespace posterak
