/*
 * Checks anchoredGeometry, which places a control drawn in a designed window inside a window of
 * another size. Each row gives the anchors and the window size, and geometry passes the fixed
 * drawn rectangle and design size along with them. The window grows by 200 in width and 100 in
 * height.
 */
#include "base/layout/Anchors.h"

#include <QTest>

using namespace posterak;

// A button drawn at (100, 250) 97 × 25 in a window drawn 447 × 289, as the windows' buttons are.
class TestAnchors : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void geometry_data();
    void geometry();
};

void TestAnchors::geometry_data()
{
    QTest::addColumn<Anchors>("anchors");
    QTest::addColumn<QSize>("window");
    QTest::addColumn<QRect>("expected");

    const QRect drawn(100, 250, 97, 25);
    const QSize grown(647, 389); // 200 wider, 100 taller

    QTest::newRow("designed size: every control where it was drawn")
        << (Anchors(Anchor::Left) | Anchor::Top | Anchor::Right | Anchor::Bottom) << QSize(447, 289) << drawn;
    QTest::newRow("left and top: stays") << (Anchors(Anchor::Left) | Anchor::Top) << grown << drawn;
    // Right and bottom move the control by the full growth: x 100 + 200 = 300, y 250 + 100 = 350.
    QTest::newRow("right and bottom: moves with the corner")
        << (Anchors(Anchor::Right) | Anchor::Bottom) << grown << QRect(300, 350, 97, 25);
    // Opposite anchors stretch the control instead: width 97 + 200 = 297, height 25 + 100 = 125.
    QTest::newRow("all four: grows with the window")
        << (Anchors(Anchor::Left) | Anchor::Top | Anchor::Right | Anchor::Bottom) << grown << QRect(100, 250, 297, 125);
    QTest::newRow("left, top and right: grows in width only")
        << (Anchors(Anchor::Left) | Anchor::Top | Anchor::Right) << grown << QRect(100, 250, 297, 25);
    // Bottom moves y by the full 100, to 350; with no side anchor, x moves by half of 200, to 200.
    QTest::newRow("bottom alone: to the bottom, keeps to the middle")
        << Anchors(Anchor::Bottom) << grown << QRect(200, 350, 97, 25);
    // With no anchors the control moves by half the growth both ways: x 200, y 300.
    QTest::newRow("none: keeps to the middle") << Anchors() << grown << QRect(200, 300, 97, 25);
    // A window smaller than designed gives the drawn rectangle, so the control never moves up or
    // left.
    QTest::newRow("smaller than designed counts as designed")
        << (Anchors(Anchor::Right) | Anchor::Bottom) << QSize(300, 200) << drawn;
}

void TestAnchors::geometry()
{
    QFETCH(Anchors, anchors);
    QFETCH(QSize, window);
    QFETCH(QRect, expected);

    QCOMPARE(anchoredGeometry(QRect(100, 250, 97, 25), QSize(447, 289), window, anchors), expected);
}

QTEST_GUILESS_MAIN(TestAnchors)
#include "tst_anchors.moc"
