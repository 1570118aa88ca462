#pragma once

#include "base/memory/MemoryEngine.h"

#include <QObject>
#include <functional>

class QThread;

namespace posterak {

class MemoryStore;

// MailboxMemory's store on a thread of its own: a MemoryStore there does every read and write, one request after
// another in the order they were made, so a read sees every write asked for before it. A read's answer comes back on
// this object's thread for a context object; when the context is gone by then, the answer is dropped. What the memory
// reads and is given is freed on its thread too. Nothing here ever waits for the file, except the destructor, which
// lets the writes already asked for finish.
class MemoryThread : public QObject, public MemoryBackend
{
public:
    explicit MemoryThread(const QString& path);
    ~MemoryThread() override;

    void read(const MailboxId& id, bool withHeaders, QObject* context,
              const std::function<void(const RememberedMailbox&)>& done) override;
    void dispose(RememberedMailbox mailbox) override;
    void apply(const MailboxId& id, MailboxNews news, qint64 when) override;
    void recordFailure(const MailboxId& id, qint64 when, const QString& error) override;
    void markAnnounced(const MailboxId& id) override;
    void markSeen(const MailboxId& id, const QStringList& uids) override;
    void forget(const MailboxId& id, const QStringList& uids) override;
    void keepOnly(const QList<MailboxId>& ids) override;
    void whenDone(QObject* context, const std::function<void()>& done) override;

private:
    // Runs on the memory's thread, with its store.
    void post(std::function<void(MemoryStore&)> work);

    QThread* m_thread;
    QObject* m_worker; // lives on m_thread and owns the store
};

} // namespace posterak
