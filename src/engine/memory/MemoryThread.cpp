#include "engine/memory/MemoryThread.h"

#include "engine/memory/MemoryStore.h"

#include <QPointer>
#include <QSqlDatabase>
#include <QThread>
#include <memory>

namespace posterak {

namespace {

// The store must be made, used and destroyed on the memory's thread (a Qt SQL connection belongs to its
// thread); this object lives there and owns it.
class MemoryWorker : public QObject
{
public:
    explicit MemoryWorker(QString path) : m_path(std::move(path)) {}

    MemoryStore& store()
    {
        if (!m_store) {
            m_store = std::make_unique<MemoryStore>(m_path);
            m_store->open();
        }
        return *m_store;
    }

private:
    QString m_path;
    std::unique_ptr<MemoryStore> m_store;
};

// Loads the SQL driver's plugin on the calling thread, which outlives the memory's. On Windows a plugin first loaded
// by a thread that later ends leaves the loader locked when that thread ends (mingw's thread-local storage), and the
// program could never exit; once loaded, the plugin stays for the life of the program.
void loadDriverHere()
{
    static const bool loaded = [] {
        const QString connection = QStringLiteral("posterak-driver");
        QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        QSqlDatabase::removeDatabase(connection);
        return true;
    }();
    Q_UNUSED(loaded);
}

} // namespace

MemoryThread::MemoryThread(const QString& path) : m_thread(new QThread(this)), m_worker(new MemoryWorker(path))
{
    m_thread->setObjectName(QStringLiteral("posterak-memory"));
}

MemoryThread::~MemoryThread()
{
    if (!m_thread->isRunning()) {
        // Never asked: the worker is still this thread's.
        delete m_worker;
        return;
    }
    m_thread->quit();
    m_thread->wait();
}

// The work is moved, never copied, so that what it holds (a mailbox read, a check's news) is freed there: freeing
// 100,000 remembered messages takes longer than the window may wait.
//
// The thread, the SQL driver and the file are all started by the first request: a program that sits in the tray
// and checks nothing pays for none of them. Opening may take a moment (a damaged file is set aside); it happens
// there, not here.
void MemoryThread::post(std::function<void(MemoryStore&)> work)
{
    if (!m_thread->isRunning()) {
        loadDriverHere();
        m_worker->moveToThread(m_thread);
        connect(m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
        m_thread->start();
    }
    auto* worker = static_cast<MemoryWorker*>(m_worker);
    QMetaObject::invokeMethod(
        worker, [worker, work = std::move(work)] { work(worker->store()); }, Qt::QueuedConnection);
}

void MemoryThread::read(const MailboxId& id, bool withHeaders, QObject* context,
                        const std::function<void(const RememberedMailbox&)>& done)
{
    const QPointer<QObject> target(context);
    post([this, id, withHeaders, target, done](MemoryStore& store) {
        RememberedMailbox mailbox = store.mailbox(id, withHeaders);
        // Back on this object's thread, where the context lives and is checked; then back here to be freed.
        QMetaObject::invokeMethod(
            this,
            [this, target, done, mailbox = std::move(mailbox)]() mutable {
                if (target) {
                    done(mailbox);
                }
                dispose(std::move(mailbox));
            },
            Qt::QueuedConnection);
    });
}

void MemoryThread::dispose(RememberedMailbox mailbox)
{
    post([held = std::move(mailbox)](MemoryStore&) {});
}

void MemoryThread::apply(const MailboxId& id, MailboxNews news, qint64 when)
{
    post([id, news = std::move(news), when](MemoryStore& store) { store.apply(id, news, when); });
}

void MemoryThread::recordFailure(const MailboxId& id, qint64 when, const QString& error)
{
    post([id, when, error](MemoryStore& store) { store.recordFailure(id, when, error); });
}

void MemoryThread::markAnnounced(const MailboxId& id)
{
    post([id](MemoryStore& store) { store.markAnnounced(id); });
}

void MemoryThread::markSeen(const MailboxId& id, const QStringList& uids)
{
    post([id, uids](MemoryStore& store) { store.markSeen(id, uids); });
}

void MemoryThread::forget(const MailboxId& id, const QStringList& uids)
{
    post([id, uids](MemoryStore& store) { store.forget(id, uids); });
}

void MemoryThread::keepOnly(const QList<MailboxId>& ids)
{
    post([ids](MemoryStore& store) { store.keepOnly(ids); });
}

void MemoryThread::whenDone(QObject* context, const std::function<void()>& done)
{
    const QPointer<QObject> target(context);
    post([this, target, done](MemoryStore&) { callWhenQueuedRan(this, target, done); });
}

} // namespace posterak
