#include "base/checking/BackOff.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using posterak::BackOff;

class TestBackOff : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void waitsAfterFailures_data();
    void waitsAfterFailures();
    void successReturnsToSchedule();
    void nextAttemptText_data();
    void nextAttemptText();
};

// An account fails at every attempt it gets: the minutes at which it is tried, as the round would try it.
static QList<qint64> attemptsWhileFailing(int interval, qint64 minutes)
{
    BackOff backOff;
    QList<qint64> attempts;
    for (qint64 cas = 1; cas <= minutes; ++cas) {
        if (backOff.isDue(cas, interval)) {
            attempts.append(cas);
            backOff.failed(cas, interval);
        }
    }
    return attempts;
}

void TestBackOff::waitsAfterFailures_data()
{
    QTest::addColumn<int>("interval");
    QTest::addColumn<qint64>("minutes");
    QTest::addColumn<QList<qint64>>("attempts");

    // After the first failure the schedule holds; then the wait doubles up to an hour.
    QTest::newRow("every minute") << 1 << qint64(200) << QList<qint64>{1, 2, 4, 8, 16, 32, 64, 124, 184};
    QTest::newRow("every five minutes") << 5 << qint64(200) << QList<qint64>{5, 10, 20, 40, 80, 140, 200};
    QTest::newRow("every half hour") << 30 << qint64(300) << QList<qint64>{30, 60, 120, 180, 240, 300};
    // An interval longer than the longest wait is never shortened: the account keeps it.
    QTest::newRow("every two hours") << 120 << qint64(600) << QList<qint64>{120, 240, 360, 480, 600};
}

void TestBackOff::waitsAfterFailures()
{
    QFETCH(int, interval);
    QFETCH(qint64, minutes);
    QFETCH(QList<qint64>, attempts);

    QCOMPARE(attemptsWhileFailing(interval, minutes), attempts);
}

void TestBackOff::successReturnsToSchedule()
{
    BackOff backOff;
    for (const qint64 cas : {5, 10, 20, 40}) {
        QVERIFY(backOff.isDue(cas, 5));
        backOff.failed(cas, 5);
    }
    QCOMPARE(backOff.failures(), 4);
    QCOMPARE(backOff.nextAttempt(), std::optional<qint64>(80));
    QVERIFY(!backOff.isDue(45, 5));

    backOff.succeeded();
    QCOMPARE(backOff.failures(), 0);
    QCOMPARE(backOff.nextAttempt(), std::nullopt);
    QVERIFY(backOff.isDue(45, 5));
    QVERIFY(!backOff.isDue(46, 5));

    // A single failure after the success does not back off yet.
    backOff.failed(45, 5);
    QCOMPARE(backOff.nextAttempt(), std::nullopt);
    QVERIFY(backOff.isDue(50, 5));
}

void TestBackOff::nextAttemptText_data()
{
    QTest::addColumn<qint64>("next");
    QTest::addColumn<qint64>("cas");
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<int>("minuteMs");
    QTest::addColumn<QString>("text");

    const QDateTime morning(QDate(2026, 12, 13), QTime(9, 58, 30));
    QTest::newRow("later today") << qint64(40) << qint64(20) << morning << 60000 << u"Další pokus v 10:18."_s;
    QTest::newRow("the next minute") << qint64(21) << qint64(20) << morning << 60000 << u"Další pokus v 9:59."_s;
    QTest::newRow("already due") << qint64(20) << qint64(25) << morning << 60000 << u"Další pokus v 9:58."_s;
    QTest::newRow("past midnight") << qint64(80) << qint64(20) << QDateTime(QDate(2026, 12, 31), QTime(23, 30)) << 60000
                                   << u"Další pokus 1. 1. v 0:30."_s;
    // A shortened minute (tests, benchmarks) is counted as it runs.
    QTest::newRow("short minutes") << qint64(30) << qint64(20) << morning << 1000 << u"Další pokus v 9:58."_s;
}

void TestBackOff::nextAttemptText()
{
    QFETCH(qint64, next);
    QFETCH(qint64, cas);
    QFETCH(QDateTime, now);
    QFETCH(int, minuteMs);
    QFETCH(QString, text);

    QCOMPARE(BackOff::nextAttemptText(next, cas, now, std::chrono::milliseconds(minuteMs)), text);
}

QTEST_GUILESS_MAIN(TestBackOff)
#include "tst_BackOff.moc"
