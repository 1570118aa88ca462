// Rounds that remember, against the real servers (Dovecot and Courier, every test on each): what is new is told
// once, what is old never again, whatever the server does with its unique ids and whatever happens to the file.
#include "CheckingRig.h"
#include "SampleMail.h"
#include "ServerRows.h"
#include "TestFiles.h"
#include "TestServerEnv.h"
#include "base/memory/MailboxMemory.h"
#include "base/pop3/SessionFactory.h"
#include "base/summary/DeleteJob.h"
#include "engine/memory/MemoryStore.h"
#include "engine/pop3/MailboxSession.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace posterak;
using namespace posterak::testing;

namespace {

const QString USER = u"pamet"_s;
const QString ACCOUNT = u"Paměť"_s;
const QString ANNOUNCE_ALL = u"Na účtu 'Paměť' máte 2 zpráv.\r\nCelkem: 2 zpráv na všech účtech.\r\n"
                             u"Klikněte na ikonu pro stažení."_s;
const QString ANNOUNCE_ONE = u"Na účtu 'Paměť' máte 1 zpráv.\r\nCelkem: 1 zpráv na všech účtech.\r\n"
                             u"Klikněte na ikonu pro stažení."_s;

// A round over the one account, with a memory in its own folder that a test can drop and open again, as a
// restart of the program does.
class Rounds
{
public:
    explicit Rounds(const TestServerEnv& env) : m_rig(m_pop, env.stlsServer(), env.password())
    {
        m_pop.setOptions({10000, env.caFile()});
        m_rig.table.setAccounts({m_rig.account(ACCOUNT, USER)});
        restart();
    }

    QString path() const { return m_dir.filePath(QString::fromLatin1(MailboxMemory::FILE_NAME)); }
    CheckingRig& rig() { return m_rig; }
    MailboxMemory& memory() { return *m_memory; }

    // The program ends: its memory is closed.
    void stop()
    {
        m_rig.rebuild();
        m_memory.reset();
    }

    void restart()
    {
        stop();
        m_memory = std::make_unique<MailboxMemory>(path());
        m_rig.rebuild({.memory = m_memory.get()});
    }

    // A scheduled round (or check now); the text of the notification it popped up, or empty for none.
    QString round(bool announceOnlyNew, bool checkNow = false)
    {
        m_rig.checker().setAnnounceOnlyNew(announceOnlyNew);
        const int rounds = m_rig.rounds;
        if (checkNow) {
            m_rig.checker().checkNow();
        } else {
            m_rig.checker().tick();
        }
        if (!m_rig.waitForRounds(rounds + 1)) {
            return u"(no end of round)"_s;
        }
        return m_rig.announced();
    }

    // The unique ids the memory holds for the mailbox, once every write asked for is done.
    QStringList remembered()
    {
        std::optional<RememberedMailbox> read;
        QObject context;
        m_memory->read(MailboxId{m_rig.table.account(0).server, USER}, false, &context,
                       [&](const RememberedMailbox& mailbox) { read = mailbox; });
        QElapsedTimer clock;
        clock.start();
        while (!read && clock.elapsed() < 10000) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        }
        QStringList uids = read ? read->messages.keys() : QStringList{u"(no answer)"_s};
        uids.sort();
        return uids;
    }

private:
    QTemporaryDir m_dir;
    pop3::SessionFactory m_pop;
    CheckingRig m_rig;
    std::unique_ptr<MailboxMemory> m_memory;
};

} // namespace

class TestMemoryRounds : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase_data();
    void init();

    void newMailToldOnce();
    void checkNowMarksWhatIsNew();
    void deletedMessagesLeaveTheMemory();
    void damagedMemoryRebuiltQuietly();

private:
    QString deliver(int n);
    TestServerEnv m_env;
};

void TestMemoryRounds::initTestCase_data()
{
    addServerRows();
}

void TestMemoryRounds::init()
{
    QFETCH_GLOBAL(QString, server);
    QString error;
    QVERIFY2(m_env.load(serverEnvFile(server), &error), qPrintable(error));
    error = m_env.resetMailbox(USER);
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

QString TestMemoryRounds::deliver(int n)
{
    return m_env.maildirWriter(USER).add(SampleMail::numbered(n).raw);
}

// With "Upozorňovat jen na nové zprávy" on, a new user's first check tells of the mail that waited when they
// installed; mail already told is not told again, not after a restart either, and a delivered message is told
// with its count of one. The envelope still says that mail waits.
void TestMemoryRounds::newMailToldOnce()
{
    Rounds rounds(m_env);
    CheckingRig& rig = rounds.rig();

    QCOMPARE(rounds.round(true), ANNOUNCE_ALL);
    QCOMPARE(rounds.remembered().size(), 2);
    QCOMPARE(rounds.round(true), QString());
    QCOMPARE(rig.tray.record().hIcon, TrayIcon::NewMail);
    QVERIFY(rig.tray.stahnout());

    rounds.restart();
    QCOMPARE(rounds.round(true), QString());

    QVERIFY(deliver(301).isEmpty());
    QCOMPARE(rounds.round(true), ANNOUNCE_ONE);
    QCOMPARE(rounds.remembered().size(), 3);
    QCOMPARE(rounds.round(true), QString());
    // With the setting off, every round counts what waits.
    QCOMPARE(rounds.round(false), QString(ANNOUNCE_ALL).replace(u'2', u'3'));
}

// Check now lists from the memory what it holds, marks what the user has not seen listed, and asks the server
// only for the headers it lacks; the sender and subject are the server's all the same.
void TestMemoryRounds::checkNowMarksWhatIsNew()
{
    Rounds rounds(m_env);
    CheckingRig& rig = rounds.rig();
    QCOMPARE(rounds.round(true, true), ANNOUNCE_ALL);
    const MailboxId mailbox{rig.table.account(0).server, USER};
    QCOMPARE(rig.summary->unseenByMailbox().value(mailbox).size(), 2);
    // The summary shown.
    rounds.memory().markSeen(mailbox, rig.summary->unseenByMailbox().value(mailbox));
    QVERIFY(deliver(302).isEmpty());

    QCOMPARE(rounds.round(true, true), ANNOUNCE_ONE);

    const QList<SummaryRow> rows = rig.summary->rows();
    QCOMPARE(rows.size(), 3);
    const QList<SampleMessage> sample = SampleMail::mailbox(USER).messages;
    QCOMPARE(rows.at(0).from, sample.at(0).from);
    QCOMPARE(rows.at(1).subject, sample.at(1).subject);
    QCOMPARE(rows.at(2).subject, SampleMail::numbered(302).subject);
    QCOMPARE((QList<bool>{rows.at(0).unseen, rows.at(1).unseen, rows.at(2).unseen}), (QList<bool>{false, false, true}));

    // The summary shown: nothing stands out at the next check now, and its headers all come from the memory.
    const QHash<MailboxId, QStringList> unseen = rig.summary->unseenByMailbox();
    QCOMPARE(unseen.size(), 1);
    rounds.memory().markSeen(unseen.cbegin().key(), unseen.cbegin().value());
    QCOMPARE(rounds.round(true, true), QString());
    QCOMPARE(rig.summary->rows().size(), 3);
    QCOMPARE(rig.summary->unseenByMailbox().size(), 0);
    QCOMPARE(rig.summary->rows().at(2).subject, SampleMail::numbered(302).subject);
}

// A message deleted from the summary leaves the memory at once; one another client deleted leaves it at the
// next check.
void TestMemoryRounds::deletedMessagesLeaveTheMemory()
{
    Rounds rounds(m_env);
    CheckingRig& rig = rounds.rig();
    QCOMPARE(rounds.round(true, true), ANNOUNCE_ALL);
    const QList<SummaryRow> rows = rig.summary->rows();
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rounds.remembered(), (QStringList{rows.at(0).uid, rows.at(1).uid}));

    auto session = std::make_unique<pop3::MailboxSession>();
    session->setOptions({10000, m_env.caFile()});
    DeleteJob job(*rig.summary, rig.table, std::move(session));
    job.setMemory(&rounds.memory());
    QSignalSpy finished(&job, &DeleteJob::finished);
    job.start({0});
    QVERIFY(finished.wait(30000));
    QVERIFY2(job.failures().isEmpty(), qPrintable(DeleteJob::report(job.failures())));
    QCOMPARE(rounds.remembered(), QStringList{rows.at(1).uid});

    QVERIFY(m_env.maildirWriter(USER).clear().isEmpty());
    QCOMPARE(rounds.round(true), QString());
    QCOMPARE(rounds.remembered(), QStringList{});
}

// A damaged memory is set aside and started afresh: its first round learns without a word (that mail was told
// before the damage), the next tells the one message that came since.
void TestMemoryRounds::damagedMemoryRebuiltQuietly()
{
    Rounds rounds(m_env);
    QCOMPARE(rounds.round(true), ANNOUNCE_ALL);
    QCOMPARE(rounds.remembered().size(), 2);
    // The file is damaged while the program is not running.
    rounds.stop();
    QFile::remove(rounds.path() + u"-wal"_s);
    QFile::remove(rounds.path() + u"-shm"_s);
    QVERIFY(writeFile(rounds.path(), QByteArray(8192, '\x17')));

    rounds.restart();
    QCOMPARE(rounds.round(true), QString());
    QCOMPARE(rounds.remembered().size(), 2);
    QVERIFY(QFile::exists(rounds.path() + u".damaged"_s));
    QVERIFY(deliver(303).isEmpty());
    QCOMPARE(rounds.round(true), ANNOUNCE_ONE);
}

QTEST_GUILESS_MAIN(TestMemoryRounds)
#include "tst_memoryrounds.moc"
