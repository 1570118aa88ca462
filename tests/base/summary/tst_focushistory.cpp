#include "base/summary/FocusHistory.h"

#include <QTest>

using namespace posterak;

namespace {

constexpr FocusHistory::WindowId OUTSIDE = 0; // another program has the focus
constexpr FocusHistory::WindowId MAIN = 1;
constexpr FocusHistory::WindowId SUMMARY = 2;
constexpr FocusHistory::WindowId PROPERTIES = 3;

} // namespace

// Whether the summary was reached from another of the program's windows: the focus moves and the activation
// of the summary, in either of the orders a desktop reports them.
class TestFocusHistory : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void origin_data();
    void origin();
};

void TestFocusHistory::origin_data()
{
    QTest::addColumn<QList<FocusHistory::WindowId>>("moves");
    QTest::addColumn<bool>("fromOwnWindow");

    using Moves = QList<FocusHistory::WindowId>;
    QTest::newRow("from the properties window, activation first") << Moves{PROPERTIES} << true;
    QTest::newRow("from the properties window, focus first") << Moves{PROPERTIES, SUMMARY} << true;
    QTest::newRow("from the main window") << Moves{MAIN} << true;
    QTest::newRow("back from another program, activation first") << Moves{SUMMARY, OUTSIDE} << false;
    QTest::newRow("back from another program, focus first") << Moves{SUMMARY, OUTSIDE, SUMMARY} << false;
    QTest::newRow("our window, then another program") << Moves{PROPERTIES, OUTSIDE} << false;
    QTest::newRow("nothing had the focus yet") << Moves{} << false;
    QTest::newRow("the same window reported twice") << Moves{PROPERTIES, SUMMARY, SUMMARY} << true;
}

void TestFocusHistory::origin()
{
    QFETCH(QList<FocusHistory::WindowId>, moves);
    QFETCH(bool, fromOwnWindow);

    FocusHistory history;
    for (const FocusHistory::WindowId window : moves) {
        history.focusMoved(window);
    }
    QCOMPARE(history.cameFromOwnWindow(SUMMARY), fromOwnWindow);
    // A window without a native window of its own cannot have been activated.
    QVERIFY(!history.cameFromOwnWindow(OUTSIDE));
}

QTEST_GUILESS_MAIN(TestFocusHistory)
#include "tst_focushistory.moc"
