#pragma once

#include "base/memory/MailboxNews.h"
#include "base/memory/MemoryEngine.h"
#include "base/memory/RememberedMailbox.h"

#include <QList>
#include <QObject>
#include <QStringList>
#include <functional>
#include <memory>

namespace posterak {

// The program's mailbox memory, kept off the GUI thread: the engine's store on a thread of its own does every read
// and write, one request after another in the order they were made, so a read sees every write asked for
// before it. A read's answer comes back on this object's thread for a context object; when the context is gone
// by then, the answer is dropped. What the memory reads and is given is freed on its thread too. Nothing here ever
// waits for the file, except the destructor, which lets the writes already asked for finish.
class MailboxMemory : public QObject
{
    Q_OBJECT
public:
    static constexpr auto FILE_NAME = "mailboxes.sqlite";

    // path: the memory's file (DataDir + FILE_NAME); empty: a memory for this run only.
    explicit MailboxMemory(const QString& path, QObject* parent = nullptr);
    ~MailboxMemory() override;

    void read(const MailboxId& id, bool withHeaders, QObject* context,
              const std::function<void(const RememberedMailbox&)>& done);
    // Frees a mailbox that read() gave, and that its receiver kept, on the memory's thread.
    void dispose(RememberedMailbox mailbox);
    void apply(const MailboxId& id, MailboxNews news, qint64 when);
    void recordFailure(const MailboxId& id, qint64 when, const QString& error);
    void markAnnounced(const MailboxId& id);
    void markSeen(const MailboxId& id, const QStringList& uids);
    void forget(const MailboxId& id, const QStringList& uids);
    void keepOnly(const QList<MailboxId>& ids);
    // `done` runs on the caller's thread once every request made before has been carried out.
    void whenDone(QObject* context, const std::function<void()>& done);

private:
    MemoryBackend* backend();

    QString m_path;
    std::unique_ptr<MemoryBackend> m_backend;
    bool m_unavailable = false; // the engine could not be loaded: nothing is remembered in this run
};

} // namespace posterak
