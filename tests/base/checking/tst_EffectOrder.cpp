/*
 * Tests EffectOrder, which decides which accounts of a round may start a session under
 * SessionLimits and in what order the user sees each account's Checking step and its Result.
 * simulate drives it with a clock that only jumps. At each moment it starts what may start, takes
 * every step due, then moves to the earliest check end or wakeAt and reports the accounts that
 * ended there. The rows show that results are shown in list order. A finished account waits for an
 * earlier unfinished one only for a hold, after which the slow one gives up its turn.
 */
#include "base/checking/EffectOrder.h"

#include <QTest>
#include <limits>

using namespace Qt::StringLiterals;
using posterak::EffectOrder;
using posterak::SessionLimits;
using posterak::SessionPlace;

class TestEffectOrder : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void order_data();
    void order();
    void startsInListOrderWithinLimit();
    void limitsFollowTheServers_data();
    void limitsFollowTheServers();
};

// Each account at a server and mailbox of its own.
static QList<SessionPlace> apart(qsizetype accounts)
{
    QList<SessionPlace> places;
    for (qsizetype i = 0; i < accounts; ++i) {
        places.append({u"server%1"_s.arg(i), u"user"_s});
    }
    return places;
}

// "server/user" per account.
static QList<SessionPlace> placed(const QStringList& places)
{
    QList<SessionPlace> result;
    for (const QString& place : places) {
        result.append({place.section(u'/', 0, 0), place.section(u'/', 1)});
    }
    return result;
}

// Runs a round whose account i takes durations[i] ms to answer and gives what the user sees: "C1" for account
// 1's checking effects, "R1@600" for its result at 600 ms. started: "S1@0" per start, when wanted.
static QStringList simulate(const QList<qint64>& durations, const QList<SessionPlace>& places, SessionLimits limits,
                            QStringList* started = nullptr)
{
    EffectOrder order(places, limits);
    // -1 marks an account that is not running: never started, or already reported as finished.
    QList<qint64> endsAt(durations.size(), -1);
    QStringList seen;
    qint64 now = 0;
    // The guard caps the iterations, so an order that never reports done ends the test with a
    // mismatch instead of hanging.
    for (int guard = 0; guard < 1000 && !order.isDone(); ++guard) {
        // Drains every start the limits allow at this moment; each started account's end is fixed
        // at start + its duration.
        while (const std::optional<qsizetype> account = order.startNext(now)) {
            endsAt[*account] = now + durations.at(*account);
            if (started) {
                started->append(u"S%1@%2"_s.arg(*account).arg(now));
            }
        }
        // Steps come out in list order. For durations 30, 10, 20, 5 side by side, 1, 2 and 3 end
        // first but all four results are shown at 30, when account 0 ends.
        while (const std::optional<EffectOrder::Step> step = order.nextStep(now)) {
            if (step->kind == EffectOrder::StepKind::Checking) {
                seen.append(u"C%1"_s.arg(step->account));
            } else {
                seen.append(u"R%1@%2"_s.arg(step->account).arg(now));
            }
        }
        // The next moment anything happens: a check ending, or a result's hold running out.
        qint64 next = order.wakeAt().value_or(std::numeric_limits<qint64>::max());
        for (qsizetype account = 0; account < durations.size(); ++account) {
            // The now bound skips the -1 entries, since now never goes below 0.
            if (endsAt.at(account) >= now && endsAt.at(account) < next) {
                next = endsAt.at(account);
            }
        }
        // Nothing left to wait for: stop, even if the order is not done.
        if (next == std::numeric_limits<qint64>::max()) {
            break;
        }
        now = next;
        // Several accounts may end at the same moment, so every one ending now is reported before
        // the next pass.
        for (qsizetype account = 0; account < durations.size(); ++account) {
            if (endsAt.at(account) == now) {
                order.finished(account, now);
                endsAt[account] = -1;
            }
        }
    }
    return seen;
}

void TestEffectOrder::order_data()
{
    QTest::addColumn<QList<qint64>>("durations");
    QTest::addColumn<int>("parallel");
    QTest::addColumn<QStringList>("seen");

    QTest::newRow("one at a time: the sequential round")
        << QList<qint64>{30, 10, 20} << 1 << QStringList{u"C0"_s, u"R0@30"_s, u"C1"_s, u"R1@40"_s, u"C2"_s, u"R2@60"_s};
    QTest::newRow("side by side, shown in list order")
        << QList<qint64>{30, 10, 20, 5} << 4
        << QStringList{u"C0"_s, u"R0@30"_s, u"C1"_s, u"R1@30"_s, u"C2"_s, u"R2@30"_s, u"C3"_s, u"R3@30"_s};
    QTest::newRow("a slow first account keeps its turn within the hold")
        << QList<qint64>{300, 100} << 2 << QStringList{u"C0"_s, u"R0@300"_s, u"C1"_s, u"R1@300"_s};
    QTest::newRow("a dead server gives up its turn")
        << QList<qint64>{10000, 100, 100, 100} << 4
        << QStringList{u"C0"_s, u"C1"_s, u"R1@600"_s, u"C2"_s, u"R2@600"_s, u"C3"_s, u"R3@600"_s, u"R0@10000"_s};
    QTest::newRow("a dead server holding a place: the others take turns on the rest")
        << QList<qint64>{1000, 100, 100, 100} << 2
        << QStringList{u"C0"_s, u"C1"_s, u"R1@600"_s, u"C2"_s, u"R2@600"_s, u"C3"_s, u"R3@600"_s, u"R0@1000"_s};
    QTest::newRow("a long check waits half its own time again")
        << QList<qint64>{10000, 1000} << 2 << QStringList{u"C0"_s, u"C1"_s, u"R1@1500"_s, u"R0@10000"_s};
    QTest::newRow("two dead servers in a row both give up their turns")
        << QList<qint64>{5000, 6000, 100} << 3
        << QStringList{u"C0"_s, u"C1"_s, u"C2"_s, u"R2@600"_s, u"R0@5000"_s, u"R1@6000"_s};
    QTest::newRow("a dead last account holds nobody")
        << QList<qint64>{100, 100, 5000} << 3
        << QStringList{u"C0"_s, u"R0@100"_s, u"C1"_s, u"R1@100"_s, u"C2"_s, u"R2@5000"_s};
}

void TestEffectOrder::order()
{
    QFETCH(QList<qint64>, durations);
    QFETCH(int, parallel);
    QFETCH(QStringList, seen);

    // apart gives each account its own server and mailbox, so only the total limit, parallel,
    // holds anything back.
    QCOMPARE(simulate(durations, apart(durations.size()), {parallel, parallel}), seen);
}

void TestEffectOrder::startsInListOrderWithinLimit()
{
    EffectOrder order(apart(5), {2, 2});
    QCOMPARE(order.startNext(0), std::optional<qsizetype>(0));
    QCOMPARE(order.startNext(0), std::optional<qsizetype>(1));
    QCOMPARE(order.startNext(0), std::nullopt);
    // Ending account 1 frees one place, so account 2 can start at 10. The repeated report at 11
    // frees none, so the next startNext gives nothing.
    order.finished(1, 10);
    // An account that ended is counted once, however often it is reported.
    order.finished(1, 11);
    QCOMPARE(order.startNext(10), std::optional<qsizetype>(2));
    QCOMPARE(order.startNext(10), std::nullopt);
    // Starting an account shows nothing; its Checking step appears only when nextStep hands it
    // out.
    QCOMPARE(order.shownChecking(), QList<qsizetype>{});
    // Account 1 has ended, but the first step at 10 is account 0's checking, because account 0
    // comes first.
    QCOMPARE(order.nextStep(10), std::optional<EffectOrder::Step>({EffectOrder::StepKind::Checking, 0}));
    QCOMPARE(order.shownChecking(), QList<qsizetype>{0});
    // Accounts 3 and 4 have not started yet.
    QVERIFY(!order.isDone());
}

// One session per mailbox, perServer per server, total in all; an account its server or mailbox holds back lets
// the ones after it at other servers start, and the user still sees the accounts in list order.
void TestEffectOrder::limitsFollowTheServers_data()
{
    QTest::addColumn<QList<qint64>>("durations");
    QTest::addColumn<QStringList>("places"); // "server/user"
    QTest::addColumn<int>("total");
    QTest::addColumn<int>("perServer");
    QTest::addColumn<QStringList>("started");
    QTest::addColumn<QStringList>("seen");

    QTest::newRow("one server: two at a time")
        << QList<qint64>{100, 100, 100, 100} << QStringList{u"a/1"_s, u"a/2"_s, u"a/3"_s, u"a/4"_s} << 20 << 2
        << QStringList{u"S0@0"_s, u"S1@0"_s, u"S2@100"_s, u"S3@100"_s}
        << QStringList{u"C0"_s, u"R0@100"_s, u"C1"_s, u"R1@100"_s, u"C2"_s, u"R2@200"_s, u"C3"_s, u"R3@200"_s};
    // Server a holds two sessions at once, so a/3 waits until one of them ends at 100, while b/1
    // after it starts at 0.
    QTest::newRow("a full server lets other servers start")
        << QList<qint64>{100, 100, 100, 100} << QStringList{u"a/1"_s, u"a/2"_s, u"a/3"_s, u"b/1"_s} << 20 << 2
        << QStringList{u"S0@0"_s, u"S1@0"_s, u"S3@0"_s, u"S2@100"_s}
        << QStringList{u"C0"_s, u"R0@100"_s, u"C1"_s, u"R1@100"_s, u"C2"_s, u"R2@200"_s, u"C3"_s, u"R3@200"_s};
    // Both rows name mailbox a/1, so the second starts only when the first ends at 100.
    QTest::newRow("one mailbox twice: one session after the other")
        << QList<qint64>{100, 100, 100} << QStringList{u"a/1"_s, u"a/1"_s, u"b/1"_s} << 20 << 4
        << QStringList{u"S0@0"_s, u"S2@0"_s, u"S1@100"_s}
        << QStringList{u"C0"_s, u"R0@100"_s, u"C1"_s, u"R1@200"_s, u"C2"_s, u"R2@200"_s};
    // Total 2 over three servers: the third account starts at 100, when a place frees.
    QTest::newRow("the ceiling over all servers")
        << QList<qint64>{100, 100, 100} << QStringList{u"a/1"_s, u"b/1"_s, u"c/1"_s} << 2 << 4
        << QStringList{u"S0@0"_s, u"S1@0"_s, u"S2@100"_s}
        << QStringList{u"C0"_s, u"R0@100"_s, u"C1"_s, u"R1@100"_s, u"C2"_s, u"R2@200"_s};
    // Waiting for its server is not slowness: the later result waits for the turn from when it started.
    QTest::newRow("an account that waited for its server keeps its turn")
        << QList<qint64>{900, 900, 10, 400} << QStringList{u"a/1"_s, u"a/2"_s, u"a/3"_s, u"b/1"_s} << 20 << 2
        << QStringList{u"S0@0"_s, u"S1@0"_s, u"S3@0"_s, u"S2@900"_s}
        << QStringList{u"C0"_s, u"R0@900"_s, u"C1"_s, u"R1@900"_s, u"C2"_s, u"R2@910"_s, u"C3"_s, u"R3@910"_s};
}

void TestEffectOrder::limitsFollowTheServers()
{
    QFETCH(QList<qint64>, durations);
    QFETCH(QStringList, places);
    QFETCH(int, total);
    QFETCH(int, perServer);
    QFETCH(QStringList, started);
    QFETCH(QStringList, seen);

    // Collects the starts to compare when each account started, apart from what the user sees.
    QStringList starts;
    QCOMPARE(simulate(durations, placed(places), {total, perServer}, &starts), seen);
    QCOMPARE(starts, started);
}

QTEST_GUILESS_MAIN(TestEffectOrder)
#include "tst_EffectOrder.moc"
