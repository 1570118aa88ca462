// The hand-over of mail through Simple MAPI (the system's MAPI32.DLL; Wine's in the test stage, which logs on
// without a mail client behind it, as a system with one does): the answer comes once, later, from the event loop,
// and a hand-over whose owner goes runs to its end without telling anyone.
#include "base/desktop/MailHandOver.h"

#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace posterak;

class TestMailHandOverWindows : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void answersOnce();
    void ownerGoneWhileRunning();
};

void TestMailHandOverWindows::answersOnce()
{
    MailHandOver handOver;
    QSignalSpy finished(&handOver, &MailHandOver::finished);
    handOver.start();
    QVERIFY(handOver.isRunning());
    // A second start while the mail client works asks nothing more of it.
    handOver.start();
    QCOMPARE(finished.size(), 0);
    QVERIFY(finished.wait(10000));
    QCOMPARE(finished.at(0).at(0).toBool(), true);
    QCOMPARE(finished.at(0).at(1).toString(), QString());
    QVERIFY(!handOver.isRunning());
    QTest::qWait(200);
    QCOMPARE(finished.size(), 1);
}

void TestMailHandOverWindows::ownerGoneWhileRunning()
{
    auto* handOver = new MailHandOver;
    handOver->start();
    delete handOver;
    QTest::qWait(500);
}

QTEST_GUILESS_MAIN(TestMailHandOverWindows)
#include "tst_mailhandover_win.moc"
