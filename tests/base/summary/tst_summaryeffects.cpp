/*
 * Checks the three steps SummaryEffects applies to the status display and the tray: opening the
 * summary, and the start and end of a download hand-over. Each row sets the display's image to
 * Check and, when afterBalloon is set, first leaves the tray with stahnout set. It then runs one
 * step and compares the label, the image, the window icon and the tray calls recorded by
 * RecordingTrayPort. port.clear() before the step keeps only the calls the step itself makes.
 */
#include "RecordingTrayPort.h"
#include "base/summary/SummaryEffects.h"
#include "base/tray/StatusDisplay.h"
#include "base/tray/TrayController.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace posterak;

namespace {

enum class Step {
    Opening,
    DownloadStarts,
    DownloadEnded,
};

} // namespace

// Q_DECLARE_METATYPE lets the local Step enum stand in a QTest data column.
Q_DECLARE_METATYPE(Step)

class TestSummaryEffects : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void steps_data();
    void steps();
};

void TestSummaryEffects::steps_data()
{
    QTest::addColumn<Step>("step");
    QTest::addColumn<bool>("afterBalloon");
    QTest::addColumn<QString>("label");
    QTest::addColumn<TrayIcon>("image");
    QTest::addColumn<TrayIcon>("windowIcon");

    // The main window as a check left it: idle label, and the program icon still its own icon.
    QTest::newRow("opening after a balloon")
        << Step::Opening << true << u"NEČINNÝ"_s << TrayIcon::Error << TrayIcon::Program;
    QTest::newRow("opening without a balloon")
        << Step::Opening << false << u"NEČINNÝ"_s << TrayIcon::Error << TrayIcon::Program;
    QTest::newRow("hand-over starts") << Step::DownloadStarts << true << u"STAHOVÁNÍ"_s << TrayIcon::Download
                                      << TrayIcon::Download;
    QTest::newRow("hand-over ended") << Step::DownloadEnded << false << u"NEČINNÝ"_s << TrayIcon::Error
                                     << TrayIcon::Error;
}

void TestSummaryEffects::steps()
{
    QFETCH(Step, step);
    QFETCH(bool, afterBalloon);
    QFETCH(QString, label);
    QFETCH(TrayIcon, image);
    QFETCH(TrayIcon, windowIcon);

    StatusDisplay display;
    RecordingTrayPort port;
    TrayController tray(display, port);
    // Check is set first, and every row expects another image, so a step that fails to change the
    // image shows up.
    display.setImage(TrayIcon::Check);
    if (afterBalloon) {
        // With a tip text and setBublina1(true), SetNidData leaves stahnout set, which QVERIFY
        // confirms before the step runs.
        tray.setText(u"Účet: 2"_s);
        tray.setBublina1(true);
        tray.SetNidData();
        QVERIFY(tray.stahnout());
    }
    // Read before the step so that the hand-over rows can check that stahnout is left as it was.
    const bool stahnoutBefore = tray.stahnout();
    port.clear();

    SummaryEffects effects(display, tray);
    switch (step) {
    case Step::Opening:
        effects.openingSteps();
        break;
    case Step::DownloadStarts:
        effects.downloadStarts();
        break;
    case Step::DownloadEnded:
        effects.downloadEnded();
        break;
    }

    QCOMPARE(display.label(), label);
    QCOMPARE(display.image(), image);
    QCOMPARE(display.windowIcon(), windowIcon);
    // Only the opening steps acknowledge the announcement; the hand-over leaves stahnout as it found it.
    QCOMPARE(tray.stahnout(), step == Step::Opening ? false : stahnoutBefore);

    // RefreshTray, then the same record once more.
    QCOMPARE(port.operations(), (QList<TrayOperation>{TrayOperation::Modify, TrayOperation::Modify}));
    const TrayRecord& rebuilt = port.calls().at(0).record;
    QCOMPARE(rebuilt.szTip, label);
    QCOMPARE(rebuilt.hIcon, windowIcon);
    QVERIFY(!rebuilt.showsBalloon());
    QCOMPARE(port.calls().at(1).record, rebuilt);
}

QTEST_GUILESS_MAIN(TestSummaryEffects)
#include "tst_summaryeffects.moc"
