/*
 * Tests WindowMemory, which keeps a window's placement and its list columns' widths in QSettings
 * in INI format. The tests check that what is written comes back after the settings are reopened,
 * and that malformed values read as absent. They also test the static fit, which takes a
 * remembered rectangle and the screens' free areas and gives a size and, if the window lands on
 * some screen, a position.
 */
#include "TestFiles.h"
#include "base/layout/WindowMemory.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace posterak;

// The windows' places in an INI file as posterak.ini keeps them: what comes back is what went in, and what
// a damaged or foreign file holds reads as nothing remembered.
class TestWindowMemory : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void roundTrip();
    void damagedValues_data();
    void damagedValues();
    void fit_data();
    void fit();

private:
    // One temporary directory serves the whole test object. Every test writes its own INI file
    // into it.
    QTemporaryDir m_dir;
};

void TestWindowMemory::roundTrip()
{
    const QString path = m_dir.filePath(u"roundtrip.ini"_s);
    {
        QSettings settings(path, QSettings::IniFormat);
        WindowMemory memory(settings);
        memory.rememberPlacement(u"Summary"_s, {QRect(-20, 30, 640, 480), true});
        memory.rememberColumnWidths(u"Summary.ListView1"_s, {96, 200, 300, 69});
    }
    // The first QSettings went out of scope and wrote its values to the file. This second one
    // reads them back from disk.
    QSettings settings(path, QSettings::IniFormat);
    const WindowMemory memory(settings);
    const std::optional<WindowMemory::Placement> placement = memory.placement(u"Summary"_s);
    QVERIFY(placement);
    QCOMPARE(placement->geometry, QRect(-20, 30, 640, 480));
    QVERIFY(placement->maximized);
    // The widths are asked for with the count of columns the list has, and come back only when
    // that count matches.
    QCOMPARE(memory.columnWidths(u"Summary.ListView1"_s, 4), (QList<int>{96, 200, 300, 69}));
    // Another count of columns is another list: its widths do not fit it.
    QVERIFY(!memory.columnWidths(u"Summary.ListView1"_s, 5));
    QVERIFY(!memory.placement(u"Vlastnosti"_s));
}

void TestWindowMemory::damagedValues_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<bool>("placementRead");
    QTest::addColumn<bool>("columnsRead");

    // The geometry is stored as four comma-separated numbers and the widths as a comma-separated
    // list. Both are read as written.
    QTest::newRow("as written") << "[w]\ngeometry=1, 2, 300, 200\ncolumns=50, 60\n"_ba << true << true;
    QTest::newRow("a word for a number") << "[w]\ngeometry=1, 2, wide, 200\ncolumns=50, x\n"_ba << false << false;
    QTest::newRow("too few numbers") << "[w]\ngeometry=1, 2, 300\ncolumns=50\n"_ba << false << false;
    // A zero width makes the whole geometry unreadable.
    QTest::newRow("no size") << "[w]\ngeometry=1, 2, 0, 200\n"_ba << false << false;
    // One value out of range is enough to reject the geometry, and likewise the column list.
    QTest::newRow("beyond any screen") << "[w]\ngeometry=1, 2, 300000, 200\ncolumns=50, 9999999\n"_ba << false << false;
    QTest::newRow("a column too narrow to take hold of") << "[w]\ncolumns=50, 2\n"_ba << false << false;
    QTest::newRow("empty") << QByteArray() << false << false;
}

void TestWindowMemory::damagedValues()
{
    QFETCH(QByteArray, ini);
    QFETCH(bool, placementRead);
    QFETCH(bool, columnsRead);

    // The file is named from the row's tag, with blanks turned into dashes, so each row reads a
    // file of its own.
    const QString path = m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-') + u".ini"_s);
    QVERIFY(testing::writeFile(path, ini));
    QSettings settings(path, QSettings::IniFormat);
    const WindowMemory memory(settings);
    // One group "w" holds both values, and each is checked apart from the other.
    QCOMPARE(memory.placement(u"w"_s).has_value(), placementRead);
    QCOMPARE(memory.columnWidths(u"w"_s, 2).has_value(), columnsRead);
}

// The screens' free areas, the designed size 447 × 289 and a frame of 4 pixels with a title bar of 30: where the
// window opens, and how large inside its frame.
void TestWindowMemory::fit_data()
{
    QTest::addColumn<QRect>("remembered");
    QTest::addColumn<QList<QRect>>("screens");
    QTest::addColumn<QSize>("size");
    // The screens are free areas in desktop coordinates. The remembered rectangle is the inside of
    // the frame.
    QTest::addColumn<QPoint>("position"); // (-1, -1): none, the desktop places the window

    const QList<QRect> one{QRect(0, 0, 1920, 1080)};
    const QList<QRect> two{QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024)};
    const QPoint none(-1, -1);

    QTest::newRow("on the screen") << QRect(100, 100, 640, 480) << one << QSize(640, 480) << QPoint(100, 100);
    QTest::newRow("smaller than designed grows to it")
        << QRect(100, 100, 200, 100) << one << QSize(447, 289) << QPoint(100, 100);
    // 1920 less the 4 + 4 of the side frames is 1912. 1080 less the 30 of the title bar and the 4
    // below is 1046.
    QTest::newRow("larger than the screen shrinks to it, frame and all")
        << QRect(0, 0, 4000, 3000) << one << QSize(1912, 1046) << QPoint(0, 0);
    QTest::newRow("on a second screen") << QRect(2000, 100, 640, 480) << two << QSize(640, 480) << QPoint(2000, 100);
    // A rectangle lying on no known screen keeps its size but gets no position.
    QTest::newRow("second screen gone") << QRect(2000, 100, 640, 480) << one << QSize(640, 480) << none;
    // 220 pixels lie on the first screen and 420 on the second, so the window moves to the second
    // screen's left edge.
    QTest::newRow("across two screens: onto the one holding more")
        << QRect(1700, 100, 640, 480) << two << QSize(640, 480) << QPoint(1920, 100);
    QTest::newRow("a screen left of the first")
        << QRect(-1000, 100, 640, 480) << QList<QRect>{QRect(0, 0, 1920, 1080), QRect(-1280, 0, 1280, 1024)}
        << QSize(640, 480) << QPoint(-1000, 100);
    // The frame is 648 × 514. 1920 − 648 = 1272 and 1080 − 514 = 566, so the frame ends at the
    // screen's right and bottom edges.
    QTest::newRow("off the right and bottom edges: moved in")
        << QRect(1700, 900, 640, 480) << one << QSize(640, 480) << QPoint(1272, 566);
    QTest::newRow("off to the left: moved in")
        << QRect(-500, 100, 640, 480) << one << QSize(640, 480) << QPoint(0, 100);
    // The frame's top is clamped to the screen's top, y = 0.
    QTest::newRow("title bar above the screen: moved down")
        << QRect(100, -40, 640, 480) << one << QSize(640, 480) << QPoint(100, 0);
    // On a 512 × 384 area the inside can be at most 504 × 350. The window is pushed to the corner
    // so that all of it fits.
    QTest::newRow("left at another scale: 1600 × 840 on 1024 × 768 at 200 %")
        << QRect(300, 200, 1600, 840) << QList<QRect>{QRect(0, 0, 512, 384)} << QSize(504, 350) << QPoint(0, 0);
    // Here the designed minimum wins over the screen: the size stays 447 × 289, even though the
    // frame then overhangs.
    QTest::newRow("a screen smaller than designed: designed, at its corner")
        << QRect(50, 50, 640, 480) << QList<QRect>{QRect(0, 0, 400, 300)} << QSize(447, 289) << QPoint(0, 0);
    // With no screen to fit, the size is capped by the first screen, giving the same 1912 × 1046
    // as above.
    QTest::newRow("on no screen: no larger than the first")
        << QRect(5000, 100, 4000, 3000) << two << QSize(1912, 1046) << none;
    // With no screens known, the remembered size is kept unchanged and no position is given.
    QTest::newRow("no screens known") << QRect(100, 100, 640, 480) << QList<QRect>() << QSize(640, 480) << none;
}

void TestWindowMemory::fit()
{
    QFETCH(QRect, remembered);
    QFETCH(QList<QRect>, screens);
    QFETCH(QSize, size);
    QFETCH(QPoint, position);

    // The margins are left 4, top 30, right 4 and bottom 4: the frame and title bar added around
    // the inside.
    const WindowMemory::Fitted fitted = WindowMemory::fit(remembered, QSize(447, 289), screens, QMargins(4, 30, 4, 4));
    QCOMPARE(fitted.size, size);
    // (-1, -1) stands in for an absent position, so that it compares with the rows' "none".
    QCOMPARE(fitted.position.value_or(QPoint(-1, -1)), position);
}

QTEST_GUILESS_MAIN(TestWindowMemory)
#include "tst_windowmemory.moc"
