/*
 * Table-driven test of fitColumns. Each row gives the columns' own widths, the index of the column
 * that stretches, the room there is, and the widths expected on screen. Only the stretching column
 * ever grows, and no column is ever made narrower than its own width.
 */
#include "base/layout/ColumnFit.h"

#include <QTest>

using namespace posterak;

// The summary's four columns, as drawn (96, 129, 129, 69: 423 pixels), the subject's the one that stretches.
class TestColumnFit : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void fit_data();
    void fit();
};

void TestColumnFit::fit_data()
{
    QTest::addColumn<QList<int>>("own");
    QTest::addColumn<int>("stretching");
    QTest::addColumn<int>("room");
    QTest::addColumn<QList<int>>("shown");

    const QList<int> drawn{96, 129, 129, 69};
    QTest::newRow("as designed") << drawn << 2 << 423 << drawn;
    // The room is 700 pixels more than the 423 drawn, so the subject gets 129 + 700 = 829.
    QTest::newRow("wider: the subject takes the room") << drawn << 2 << 1123 << QList<int>{96, 129, 829, 69};
    QTest::newRow("narrower: the list scrolls, no column shrinks") << drawn << 2 << 300 << drawn;
    // The own widths add up to 723, which leaves 400 of the 1123. So the subject grows to 129 +
    // 400 = 529, not 829.
    QTest::newRow("a column the user widened leaves less room")
        << QList<int>{96, 429, 129, 69} << 2 << 1123 << QList<int>{96, 429, 529, 69};
    QTest::newRow("the stretching column set wider than the room stays so")
        << QList<int>{96, 129, 900, 69} << 2 << 1123 << QList<int>{96, 129, 900, 69};
    // The own widths add up to 273, which leaves 300 of the 573 for column 0: 56 + 300 = 356.
    QTest::newRow("the first column stretching")
        << QList<int>{56, 69, 56, 56, 36} << 0 << 573 << QList<int>{356, 69, 56, 56, 36};
    // An index of -1 names no column, so the spare room is left empty.
    QTest::newRow("no column stretching") << drawn << -1 << 1123 << drawn;
    QTest::newRow("no columns") << QList<int>() << 0 << 500 << QList<int>();
}

void TestColumnFit::fit()
{
    QFETCH(QList<int>, own);
    QFETCH(int, stretching);
    QFETCH(int, room);
    QFETCH(QList<int>, shown);

    QCOMPARE(fitColumns(own, stretching, room), shown);
}

QTEST_GUILESS_MAIN(TestColumnFit)
#include "tst_columnfit.moc"
