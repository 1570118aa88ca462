/*
 * Tests ConfigSlider, built from the value in effect. opening gives where the slider starts,
 * chosen gives the value that stands for a position, and changes tells whether that position
 * changes anything. A value inside the range opens at itself. A value outside it opens at the
 * range's nearest end, so 20000 opens at 10000 and 0 or -5 at 1000.
 */
#include "base/settings/ConfigSlider.h"

#include <QTest>

namespace posterak {

class TestConfigSlider : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void slider_data();
    void slider();
};

// Each row: the value in effect, where the slider opens, where the user leaves it, and what that stands for.
void TestConfigSlider::slider_data()
{
    QTest::addColumn<qint32>("inEffect");
    QTest::addColumn<int>("opening");
    QTest::addColumn<int>("position");
    QTest::addColumn<qint32>("chosen");
    QTest::addColumn<bool>("changes");

    QTest::newRow("no config.cfg: time-out 10 s, left") << 10000 << 10000 << 10000 << 10000 << false;
    // Leaving the slider where it opened keeps the value in effect, even one it cannot show, so 0
    // stays 0 and not 1000.
    QTest::newRow("no config.cfg: balloon time 0, left") << 0 << 1000 << 1000 << 0 << false;
    QTest::newRow("no config.cfg: balloon time 0, moved") << 0 << 1000 << 1500 << 1500 << true;
    QTest::newRow("within the range, left") << 3000 << 3000 << 3000 << 3000 << false;
    QTest::newRow("within the range, moved") << 3000 << 3000 << 3500 << 3500 << true;
    QTest::newRow("between the ticks, left") << 2300 << 2300 << 2300 << 2300 << false;
    QTest::newRow("above the range, left") << 20000 << 10000 << 10000 << 20000 << false;
    // Any move takes the position as the new value. Here 20000 becomes 9500 and changes is true.
    QTest::newRow("above the range, moved") << 20000 << 10000 << 9500 << 9500 << true;
    QTest::newRow("below the range, left") << -5 << 1000 << 1000 << -5 << false;
    QTest::newRow("the largest whole number, left") << 2147483647 << 10000 << 10000 << 2147483647 << false;
}

void TestConfigSlider::slider()
{
    QFETCH(qint32, inEffect);
    QFETCH(int, opening);
    QFETCH(int, position);
    QFETCH(qint32, chosen);
    QFETCH(bool, changes);

    const ConfigSlider slider(inEffect);
    QCOMPARE(slider.opening(), opening);
    QCOMPARE(slider.chosen(position), chosen);
    QCOMPARE(slider.changes(position), changes);
}

} // namespace posterak

QTEST_GUILESS_MAIN(posterak::TestConfigSlider)
#include "tst_configslider.moc"
