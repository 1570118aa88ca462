/*
 * Tests posterak::isDue, which says whether an account whose interval is the text prodleva is
 * checked at minute counter cas. The rows show that only a plain decimal number from 1 to 32767
 * counts as an interval. Anything with a sign, unit, fraction, blank, hex prefix or non-ASCII
 * digit is never due. A valid interval is due at its multiples, first at the interval itself, and
 * the counter may run far past 16 bits.
 */
#include "base/checking/DueRule.h"

#include <QTest>

using namespace Qt::StringLiterals;
using posterak::isDue;

class TestDueRule : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void unusableNeverDue_data();
    void unusableNeverDue();
    void dueMinutes_data();
    void dueMinutes();
    void counterPastSixteenBits();
};

// A text that is no interval never comes due, not even at minutes that every number divides.
void TestDueRule::unusableNeverDue_data()
{
    QTest::addColumn<QString>("prodleva");

    QTest::newRow("empty") << QString();
    QTest::newRow("blank") << u"   "_s;
    QTest::newRow("zero") << u"0"_s;
    QTest::newRow("negative") << u"-5"_s;
    QTest::newRow("plus sign") << u"+5"_s;
    QTest::newRow("just over range") << u"32768"_s;
    QTest::newRow("far over range") << u"99999999999999999999"_s;
    QTest::newRow("fraction") << u"2.5"_s;
    QTest::newRow("decimal comma") << u"2,5"_s;
    QTest::newRow("whole with decimals") << u"5.0"_s;
    QTest::newRow("word") << u"pět"_s;
    QTest::newRow("number and unit") << u"5 minut"_s;
    QTest::newRow("blank inside") << u"1 0"_s;
    QTest::newRow("hex") << u"0x10"_s;
    QTest::newRow("arabic-indic digit") << u"\u0665"_s;
    QTest::newRow("fullwidth digit") << u"\uFF15"_s;
}

void TestDueRule::unusableNeverDue()
{
    QFETCH(QString, prodleva);

    for (const qint64 cas : {1, 2, 60, 32767, 32768}) {
        // The message names the minute, since the row tag alone does not say which of the five
        // failed.
        QVERIFY2(!isDue(cas, prodleva), qPrintable(QString::number(cas)));
    }
}

void TestDueRule::dueMinutes_data()
{
    QTest::addColumn<QString>("prodleva");
    QTest::addColumn<QList<qint64>>("due"); // the due minutes among 1..30

    QTest::newRow("every minute") << u"1"_s
                                  << QList<qint64>{1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15,
                                                   16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30};
    QTest::newRow("five: first at the fifth tick") << u"5"_s << QList<qint64>{5, 10, 15, 20, 25, 30};
    QTest::newRow("ten") << u"10"_s << QList<qint64>{10, 20, 30};
    QTest::newRow("fifteen: with ten at 30") << u"15"_s << QList<qint64>{15, 30};
    // 45 is past the 30 minutes run, and nothing is due before the interval's first multiple, so
    // no minute qualifies.
    QTest::newRow("longer than the run") << u"45"_s << QList<qint64>{};
}

void TestDueRule::dueMinutes()
{
    QFETCH(QString, prodleva);
    QFETCH(QList<qint64>, due);

    QList<qint64> actual;
    // Counting starts at 1, as the checker's first tick does: for an interval of 15 the loop
    // collects 15 and 30.
    for (qint64 cas = 1; cas <= 30; ++cas) {
        if (isDue(cas, prodleva)) {
            actual.append(cas);
        }
    }
    QCOMPARE(actual, due);
}

void TestDueRule::counterPastSixteenBits()
{
    // Weeks of running take the minute counter past 32767; the schedule must carry on as before.
    QVERIFY(isDue(32768, u"2"_s));
    QVERIFY(!isDue(32769, u"2"_s));
    // 32767 * 3 = 98301 is a multiple of the largest interval. 1 << 40 is 1024 times 1 << 30, so
    // it is due, and the minute after it is not.
    QVERIFY(isDue(32767 * 3, u"32767"_s));
    QVERIFY(isDue(qint64(1) << 40, u"1024"_s));
    QVERIFY(!isDue((qint64(1) << 40) + 1, u"1024"_s));
}

QTEST_APPLESS_MAIN(TestDueRule)
#include "tst_DueRule.moc"
