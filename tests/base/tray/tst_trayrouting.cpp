/*
 * Checks the two functions of tray routing. trayEventCode turns an activation kind into a numeric
 * event code, and trayAction turns such a code plus the stahnout flag into an action. Click and
 * double click both give the left-button-up code and right click the right-button-up code; every
 * other kind gives 0, which trayAction maps to no action. stahnout changes only the left-button
 * result, from the main window to the summary.
 */
#include "base/tray/TrayRouting.h"

#include <QTest>

namespace posterak {

class TstTrayRouting : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void eventCode_data()
    {
        QTest::addColumn<TrayActivation>("activation");
        QTest::addColumn<int>("code");
        QTest::newRow("click: left button up") << TrayActivation::Trigger << 514;
        // A double click gives the same code as a single click, so it acts as one.
        QTest::newRow("double click: the second left button up") << TrayActivation::DoubleClick << 514;
        QTest::newRow("right click") << TrayActivation::Context << 517;
        QTest::newRow("middle click") << TrayActivation::MiddleClick << 0;
        QTest::newRow("unknown") << TrayActivation::Unknown << 0;
    }

    void eventCode()
    {
        QFETCH(TrayActivation, activation);
        QFETCH(int, code);
        QCOMPARE(trayEventCode(activation), code);
    }

    void action_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("stahnout");
        QTest::addColumn<TrayAction>("action");
        QTest::newRow("left up, nothing announced") << 514 << false << TrayAction::ShowMainWindow;
        QTest::newRow("left up after a balloon") << 514 << true << TrayAction::ShowSummary;
        // A right click opens the menu whether or not a balloon was announced.
        QTest::newRow("right up") << 517 << false << TrayAction::PopupMenu;
        QTest::newRow("right up after a balloon") << 517 << true << TrayAction::PopupMenu;
        // Codes other than 514 and 517 do nothing even with stahnout set, including the down and
        // double-click messages and the balloon click.
        QTest::newRow("mouse move") << 512 << true << TrayAction::None;
        QTest::newRow("left down") << 513 << true << TrayAction::None;
        QTest::newRow("left double click message") << 515 << false << TrayAction::None;
        QTest::newRow("right down") << 516 << false << TrayAction::None;
        QTest::newRow("balloon clicked") << 1029 << true << TrayAction::None;
        QTest::newRow("no code") << 0 << true << TrayAction::None;
    }

    void action()
    {
        QFETCH(int, code);
        QFETCH(bool, stahnout);
        QFETCH(TrayAction, action);
        QCOMPARE(trayAction(code, stahnout), action);
    }
};

} // namespace posterak

QTEST_GUILESS_MAIN(posterak::TstTrayRouting)
#include "tst_trayrouting.moc"
