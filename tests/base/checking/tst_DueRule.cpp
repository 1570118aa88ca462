#include "base/checking/DueRule.h"

#include <QTest>

using namespace Qt::StringLiterals;
using posterak::checkInterval;
using posterak::isDue;

class TestDueRule : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void intervalTexts_data();
    void intervalTexts();
    void dueMinutes_data();
    void dueMinutes();
    void counterPastSixteenBits();
};

void TestDueRule::intervalTexts_data()
{
    QTest::addColumn<QString>("prodleva");
    QTest::addColumn<int>("interval"); // 0: never due on schedule

    QTest::newRow("one") << u"1"_s << 1;
    QTest::newRow("editor's largest") << u"60"_s << 60;
    QTest::newRow("largest") << u"32767"_s << 32767;
    QTest::newRow("blanks around") << u" 15 "_s << 15;
    QTest::newRow("leading zeros") << u"0005"_s << 5;
    QTest::newRow("many leading zeros") << u"0000000000000000000010"_s << 10;

    QTest::newRow("empty") << QString() << 0;
    QTest::newRow("blank") << u"   "_s << 0;
    QTest::newRow("zero") << u"0"_s << 0;
    QTest::newRow("negative") << u"-5"_s << 0;
    QTest::newRow("plus sign") << u"+5"_s << 0;
    QTest::newRow("just over range") << u"32768"_s << 0;
    QTest::newRow("far over range") << u"99999999999999999999"_s << 0;
    QTest::newRow("fraction") << u"2.5"_s << 0;
    QTest::newRow("decimal comma") << u"2,5"_s << 0;
    QTest::newRow("whole with decimals") << u"5.0"_s << 0;
    QTest::newRow("word") << u"pět"_s << 0;
    QTest::newRow("number and unit") << u"5 minut"_s << 0;
    QTest::newRow("blank inside") << u"1 0"_s << 0;
    QTest::newRow("hex") << u"0x10"_s << 0;
    QTest::newRow("arabic-indic digit") << u"\u0665"_s << 0;
    QTest::newRow("fullwidth digit") << u"\uFF15"_s << 0;
}

void TestDueRule::intervalTexts()
{
    QFETCH(QString, prodleva);
    QFETCH(int, interval);

    const std::optional<int> parsed = checkInterval(prodleva);
    QCOMPARE(parsed.value_or(0), interval);
    // An unusable text must never come due, not even at minutes that every number divides.
    if (interval == 0) {
        for (const qint64 cas : {1, 2, 60, 32767, 32768}) {
            QVERIFY2(!isDue(cas, prodleva), qPrintable(QString::number(cas)));
        }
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
    QTest::newRow("longer than the run") << u"45"_s << QList<qint64>{};
}

void TestDueRule::dueMinutes()
{
    QFETCH(QString, prodleva);
    QFETCH(QList<qint64>, due);

    QList<qint64> actual;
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
    QVERIFY(isDue(32767 * 3, u"32767"_s));
    QVERIFY(isDue(qint64(1) << 40, u"1024"_s));
    QVERIFY(!isDue((qint64(1) << 40) + 1, u"1024"_s));
}

QTEST_APPLESS_MAIN(TestDueRule)
#include "tst_DueRule.moc"
