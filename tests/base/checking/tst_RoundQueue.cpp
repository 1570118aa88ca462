/*
 * Drives RoundQueue on its own through scripted rows and compares one log of what it emitted
 * against the row's expected log. QueueRig owns the account table, Timer1, the machine state and a
 * clock that moves only inside play(). The queue reads that clock through a lambda. Each row's
 * events are played in order. After every event the rig runs the event loop and checks Timer1. A
 * change of the timer's state therefore lands in the log where it happened, between the signals
 * around it.
 */
#include "base/accounts/AccountTable.h"
#include "base/checking/MachineState.h"
#include "base/checking/RoundQueue.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;
using namespace posterak;

namespace {

// The queue on its own: a table of accounts, Timer1, the machine and a clock that moves only when told, with one
// log of what the queue says, in order: "scheduled A B" and "check now A B" (the rows by their names), "summary"
// (check now is about to take the rows), "offline" and "online", "Timer1 off" and "Timer1 on", and what "next X"
// asked. No client, no round: the test says when a round ends.
class QueueRig
{
public:
    explicit QueueRig(const QList<Account>& accounts)
    {
        table.setAccounts(accounts);
        // The timer is started so that m_timerActive, which begins true, matches it; from here on
        // only changes of its state reach the log.
        timer1.setInterval(60000);
        timer1.start();
        // The connections hang on context, the last member, so it is destroyed first and its
        // lambdas cannot run against a table or queue already gone.
        QObject::connect(&queue, &RoundQueue::checkNowStarting, &context, [this] { note(u"summary"_s); });
        QObject::connect(&queue, &RoundQueue::roundDue, &context, [this](RoundKind kind, const QList<int>& rows) {
            // With no rows the line is the bare kind, as the row "check now without an active
            // account" expects ("check now").
            QStringList line{kind == RoundKind::CheckNow ? u"check now"_s : u"scheduled"_s};
            for (int row : rows) {
                line.append(table.account(row).name);
            }
            note(line.join(u' '));
        });
        QObject::connect(&queue, &RoundQueue::offlineChanged, &context,
                         [this](bool offline) { note(offline ? u"offline"_s : u"online"_s); });
    }

    // Gives a default Account when no name matches; ok, fail and next look accounts up by name
    // through it.
    Account byName(const QString& name) const
    {
        for (const Account& account : table.accounts()) {
            if (account.name == name) {
                return account;
            }
        }
        return {};
    }

    // One event of the table: "tick" (a minute passes on the clock too), "check now", "end" (the round ends),
    // "ok X" or "fail X" (X's check ended so), "next X", "offline", "online", "sleep", "wake +M" (M minutes slept),
    // "settle" (the wait after a wake passes, and the round it starts).
    void play(const QString& event)
    {
        // Everything after the first space: "wake 120" gives "120", "fail A" gives "A"; events
        // with no argument ignore it.
        const QString argument = event.section(u' ', 1);
        if (event == "tick"_L1) {
            // The clock moves before the queue hears the tick, so the queue judges what is due
            // against the new minute.
            now = now.addSecs(60);
            queue.tick();
        } else if (event == "check now"_L1) {
            queue.checkNow();
        } else if (event == "end"_L1) {
            queue.roundEnded();
        } else if (event.startsWith("ok "_L1) || event.startsWith("fail "_L1)) {
            // The second argument is true only for "fail", so "ok X" reports success.
            queue.checked(byName(argument), event.startsWith("fail "_L1));
        } else if (event.startsWith("next "_L1)) {
            note(queue.nextAttemptText(byName(argument)));
        } else if (event == "offline"_L1 || event == "online"_L1) {
            machine.setOnline(event == "online"_L1);
        } else if (event == "sleep"_L1) {
            machine.setAsleep(true);
        } else if (event.startsWith("wake "_L1)) {
            // The clock jumps first, then the machine wakes, so the queue sees the slept time at
            // once: "wake 120" adds 7200 seconds.
            now = now.addSecs(argument.toInt() * 60);
            machine.setAsleep(false);
        } else if (event == "settle"_L1) {
            // Until the wait after the wake is over and the queue has spoken (a busy machine's timers run late).
            QSignalSpy spoke(&queue, &RoundQueue::roundDue);
            // Returns at the first roundDue or after WAKE_SETTLE_MS plus 3000 ms; if no round
            // comes, the log comparison in events() catches it.
            spoke.wait(RoundQueue::WAKE_SETTLE_MS + 3000);
        } else {
            // QFAIL returns from play(), so an unknown word ends the row as a failure instead of
            // being skipped.
            QFAIL(qPrintable(u"unknown event "_s + event));
        }
        // What waited for a round's end starts from the event loop.
        QCoreApplication::processEvents();
        // Catches a Timer1 change that no signal followed, such as "Timer1 on" after a round's
        // end.
        noteTimer();
    }

    QStringList log;
    AccountTable table{u"Nečinný"_s};
    QTimer timer1;
    MachineState machine;
    // The clock starts at 9:00:30; each tick adds a minute, so the second tick reads 9:02:30.
    QDateTime now{QDate(2026, 12, 13), QTime(9, 0, 30)};
    // Declared after the table, timer, machine and clock, so all of them exist when the queue is
    // built. The lambda reads now on each call, so it sees play's changes.
    RoundQueue queue{table, &timer1, &machine, [this] { return now; }};
    QObject context;

private:
    void note(const QString& line)
    {
        // The timer is checked before the line is added, so a change made before the signal
        // precedes it, e.g. "Timer1 off" before "check now A B C".
        noteTimer();
        log.append(line);
    }

    void noteTimer()
    {
        if (timer1.isActive() != m_timerActive) {
            m_timerActive = timer1.isActive();
            log.append(m_timerActive ? u"Timer1 on"_s : u"Timer1 off"_s);
        }
    }

    bool m_timerActive = true;
};

// Every account shares one server, with the lowercased name as user. The interval is text, so rows
// can give unusable ones such as "x" or "0".
Account account(const QString& name, const QString& interval, bool active = true)
{
    return {name, u"pop3s://pošta.example"_s, name.toLower(), u"heslo"_s, interval, active};
}

} // namespace

class TestRoundQueue : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void events_data();
    void events();
};

void TestRoundQueue::events_data()
{
    QTest::addColumn<QList<Account>>("accounts");
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<QStringList>("expected");

    // Intervals of 1, 2 and 3 minutes: A is due at every tick, B at every second, C at every
    // third.
    const QList<Account> oneTwoThree{account(u"A"_s, u"1"_s), account(u"B"_s, u"2"_s), account(u"C"_s, u"3"_s)};

    // The first tick finds only A due; the second finds A and B; the inactive, "x" and "0"
    // accounts never appear.
    QTest::newRow("each minute its due accounts; inactive ones and unusable intervals never")
        << QList<Account>{account(u"A"_s, u"1"_s), account(u"B"_s, u"2"_s), account(u"vypnuty"_s, u"1"_s, false),
                          account(u"nesmysl"_s, u"x"_s), account(u"nula"_s, u"0"_s)}
        << QStringList{u"tick"_s, u"end"_s, u"tick"_s, u"end"_s} << QStringList{u"scheduled A"_s, u"scheduled A B"_s};
    QTest::newRow("a minute with nothing due starts no round")
        << QList<Account>{account(u"pet"_s, u"5"_s)} << QStringList{u"tick"_s, u"tick"_s, u"tick"_s, u"tick"_s}
        << QStringList{};
    // Three ticks during A's round give one round of A B C at its end; the second "end" closes
    // that round.
    QTest::newRow("ticks that came during a round are judged together when it ends")
        << oneTwoThree << QStringList{u"tick"_s, u"tick"_s, u"tick"_s, u"end"_s, u"end"_s}
        << QStringList{u"scheduled A"_s, u"scheduled A B C"_s};
    QTest::newRow("check now: the summary first, Timer1 off for its run, every active account")
        << QList<Account>{account(u"A"_s, u"1"_s), account(u"vypnuty"_s, u"1"_s, false), account(u"B"_s, u"x"_s)}
        << QStringList{u"check now"_s, u"tick"_s, u"end"_s, u"end"_s}
        << QStringList{u"summary"_s, u"Timer1 off"_s, u"check now A B"_s, u"Timer1 on"_s, u"scheduled A"_s};
    QTest::newRow("check now without an active account is still a round")
        << QList<Account>{account(u"vypnuty"_s, u"1"_s, false)} << QStringList{u"check now"_s, u"end"_s}
        << QStringList{u"summary"_s, u"Timer1 off"_s, u"check now"_s, u"Timer1 on"_s};
    QTest::newRow("a waiting check now absorbs the ticks that wait with it")
        << oneTwoThree << QStringList{u"tick"_s, u"check now"_s, u"tick"_s, u"tick"_s, u"end"_s, u"end"_s}
        << QStringList{u"scheduled A"_s, u"summary"_s, u"Timer1 off"_s, u"check now A B C"_s, u"Timer1 on"_s};
    QTest::newRow("two check nows asked during a round make one")
        << oneTwoThree << QStringList{u"tick"_s, u"check now"_s, u"check now"_s, u"end"_s, u"end"_s}
        << QStringList{u"scheduled A"_s, u"summary"_s, u"Timer1 off"_s, u"check now A B C"_s, u"Timer1 on"_s};
    QTest::newRow("the minutes go on counting through check now")
        << oneTwoThree << QStringList{u"tick"_s, u"end"_s, u"check now"_s, u"end"_s, u"tick"_s, u"end"_s}
        << QStringList{u"scheduled A"_s,     u"summary"_s,   u"Timer1 off"_s,
                       u"check now A B C"_s, u"Timer1 on"_s, u"scheduled A B"_s};
    // Each tick while offline logs "offline" again. Back online, one round takes A and B, which
    // came due meanwhile; after their "ok", the next tick finds only A.
    QTest::newRow("offline: no round, the label says so; back online, what came due meanwhile")
        << QList<Account>{account(u"A"_s, u"1"_s), account(u"B"_s, u"3"_s), account(u"C"_s, u"10"_s)}
        << QStringList{u"offline"_s, u"tick"_s, u"tick"_s, u"tick"_s, u"online"_s,
                       u"ok A"_s,    u"ok B"_s, u"end"_s,  u"tick"_s}
        << QStringList{u"offline"_s, u"offline"_s,       u"offline"_s,    u"offline"_s,
                       u"online"_s,  u"scheduled A B"_s, u"scheduled A"_s};
    QTest::newRow("offline during a round: the label is left to the round")
        << oneTwoThree << QStringList{u"tick"_s, u"offline"_s, u"end"_s, u"online"_s}
        << QStringList{u"scheduled A"_s, u"online"_s};
    QTest::newRow("check now is the user's own: offline it checks all, and nothing is owed after it")
        << oneTwoThree << QStringList{u"offline"_s, u"tick"_s, u"check now"_s, u"end"_s, u"online"_s}
        << QStringList{u"offline"_s,         u"offline"_s,   u"summary"_s, u"Timer1 off"_s,
                       u"check now A B C"_s, u"Timer1 on"_s, u"online"_s};
    // The first "next A" logs an empty text. After the second failure, at 9:02:30, the expected
    // text names 9:04. The third tick skips A, and after "ok A" the text is empty again.
    QTest::newRow("a failing account backs off, and is told when it is tried next")
        << QList<Account>{account(u"A"_s, u"1"_s), account(u"B"_s, u"1"_s)}
        << QStringList{u"tick"_s, u"fail A"_s, u"ok B"_s, u"next A"_s, u"end"_s,  u"tick"_s,   u"fail A"_s, u"next A"_s,
                       u"end"_s,  u"tick"_s,   u"end"_s,  u"tick"_s,   u"ok A"_s, u"next A"_s, u"end"_s}
        << QStringList{u"scheduled A B"_s, u""_s, u"scheduled A B"_s, u"Další pokus v 9:04."_s, u"scheduled B"_s,
                       u"scheduled A B"_s, u""_s};
    // The sleep stops Timer1 and the wake restarts it. At 120 minutes, A's 1 and B's 60 have
    // passed but C's 600 has not.
    QTest::newRow("a sleep stops Timer1; after the wake, the accounts whose interval passed on the clock")
        << QList<Account>{account(u"A"_s, u"1"_s), account(u"B"_s, u"60"_s), account(u"C"_s, u"600"_s)}
        << QStringList{u"tick"_s, u"ok A"_s, u"end"_s, u"sleep"_s, u"wake 120"_s, u"settle"_s, u"end"_s}
        << QStringList{u"scheduled A"_s, u"Timer1 off"_s, u"Timer1 on"_s, u"scheduled A B"_s};
    QTest::newRow("offline at the wake: the overdue accounts wait for the network")
        << QList<Account>{account(u"A"_s, u"1"_s), account(u"B"_s, u"60"_s), account(u"C"_s, u"600"_s)}
        << QStringList{u"offline"_s, u"sleep"_s, u"wake 120"_s, u"online"_s}
        << QStringList{u"offline"_s, u"Timer1 off"_s, u"Timer1 on"_s, u"online"_s, u"scheduled A B"_s};
    QTest::newRow("a wake during check now leaves Timer1 to it")
        << oneTwoThree << QStringList{u"check now"_s, u"sleep"_s, u"wake 1"_s, u"end"_s}
        << QStringList{u"summary"_s, u"Timer1 off"_s, u"check now A B C"_s, u"Timer1 on"_s};
}

// The whole log is compared, so a missing line, an extra line and the order all count.
void TestRoundQueue::events()
{
    QFETCH(QList<Account>, accounts);
    QFETCH(QStringList, events);
    QFETCH(QStringList, expected);

    QueueRig rig(accounts);
    for (const QString& event : events) {
        rig.play(event);
    }
    QCOMPARE(rig.log, expected);
}

QTEST_GUILESS_MAIN(TestRoundQueue)
#include "tst_RoundQueue.moc"
