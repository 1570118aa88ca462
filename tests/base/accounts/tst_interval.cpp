// Which interval texts are whole minutes the round can schedule.
#include "base/accounts/Interval.h"

#include <QTest>

using namespace Qt::StringLiterals;
using posterak::checkInterval;

class TestInterval : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void texts_data();
    void texts();
};

// Accepted texts are ASCII digits with a value from 1 to 32767, optionally surrounded by blanks
// and with any number of leading zeros; every other text has no interval, shown as 0.
void TestInterval::texts_data()
{
    QTest::addColumn<QString>("prodleva");
    QTest::addColumn<int>("interval"); // 0: not an interval

    QTest::newRow("one") << u"1"_s << 1;
    QTest::newRow("editor's largest") << u"60"_s << 60;
    QTest::newRow("largest") << u"32767"_s << 32767;
    QTest::newRow("blanks around") << u" 15 "_s << 15;
    QTest::newRow("leading zeros") << u"0005"_s << 5;
    // Leading zeros do not count toward the range, so a 22-character text still gives 10.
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
    // Unicode counts these as digits, yet they are rejected: only ASCII digits count.
    QTest::newRow("arabic-indic digit") << u"\u0665"_s << 0;
    QTest::newRow("fullwidth digit") << u"\uFF15"_s << 0;
}

void TestInterval::texts()
{
    QFETCH(QString, prodleva);
    QFETCH(int, interval);

    // value_or(0) folds a missing interval into 0, which cannot clash with a real result because
    // "0" itself is rejected.
    QCOMPARE(checkInterval(prodleva).value_or(0), interval);
}

QTEST_APPLESS_MAIN(TestInterval)
#include "tst_interval.moc"
