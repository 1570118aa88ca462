/*
 * Drives TrayController against a StatusDisplay and a RecordingTrayPort, which keeps every
 * operation sent with its record, and then checks those records. SetNidData rebuilds the record
 * from the display's label and window icon and from the controller's pending count, text and
 * bublina1 flag. A plain rebuild sends the status only and clears stahnout. A balloon rebuild
 * sends the new-mail icon and balloon text, then empties pocet and text, clears bublina1 and sets
 * stahnout. RefreshTray, sendUnchanged, add and remove leave that state alone, and the last three
 * send the stored record unchanged.
 */
#include "RecordingTrayPort.h"
#include "base/tray/StatusDisplay.h"
#include "base/tray/TrayController.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace posterak {

class TstTrayController : public QObject
{
    Q_OBJECT

private:
    // Exact uFlags expected from a rebuild without and with a balloon, compared as whole numbers.
    static constexpr quint32 FLAGS_PLAIN = 7;
    static constexpr quint32 FLAGS_BALLOON = 23;

    // Each test builds a fresh Fixture. display and port are declared before tray, so they are
    // built before tray is made from them.
    struct Fixture
    {
        StatusDisplay display;
        RecordingTrayPort port;
        TrayController tray{display, port};

        // A round that found mail: the checking code sets the text and bublina1, then calls SetNidData.
        void showBalloon(const QString& text)
        {
            tray.setPocet(2);
            tray.setText(text);
            tray.setBublina1(true);
            tray.SetNidData();
        }
    };

private Q_SLOTS:
    void plainRebuildShowsStatusAndClearsStahnout()
    {
        Fixture f;
        f.display.setLabel(u"KONTROLA"_s);
        f.display.setWindowIcon(TrayIcon::Check);
        // stahnout is set beforehand to show that a plain rebuild clears it.
        f.tray.setStahnout(true);
        f.tray.setPocet(3);
        f.tray.setText(u"Účet: 3"_s);

        f.tray.SetNidData();

        QCOMPARE(f.port.operations(), QList<TrayOperation>{TrayOperation::Modify});
        const TrayRecord& sent = f.port.calls().constLast().record;
        QCOMPARE(sent.uFlags, FLAGS_PLAIN);
        QCOMPARE(sent.szTip, u"KONTROLA"_s);
        QCOMPARE(sent.hIcon, TrayIcon::Check);
        QVERIFY(!sent.showsBalloon());
        QVERIFY(!f.tray.stahnout());
        // Without a balloon the count and text being built are left for the round to finish.
        QCOMPARE(f.tray.pocet(), 3);
        QCOMPARE(f.tray.text(), u"Účet: 3"_s);
    }

    void balloonShowsEnvelopeAndResetsState()
    {
        Fixture f;
        // The Error window icon is replaced by the new-mail icon while the balloon shows.
        f.display.setWindowIcon(TrayIcon::Error);
        f.tray.setTimeout(5000);
        const QString text = u"Účet Pošta: 2\r\nCelkem: 2\r\nKlikněte na ikonu pro stažení."_s;

        f.showBalloon(text);

        QCOMPARE(f.port.operations(), QList<TrayOperation>{TrayOperation::Modify});
        const TrayRecord& sent = f.port.calls().constLast().record;
        QCOMPARE(sent.uFlags, FLAGS_BALLOON);
        QCOMPARE(sent.hIcon, TrayIcon::NewMail);
        // No label was set, so the tip is the text an untouched StatusDisplay supplies.
        QCOMPARE(sent.szTip, u"NEČINNÝ"_s);
        QCOMPARE(sent.szInfo, text);
        QCOMPARE(sent.szInfoTitle, u"Nová zpráva"_s);
        QCOMPARE(sent.dwInfoFlags, 1u);
        QCOMPARE(sent.uTimeout, 5000);
        QVERIFY(!f.tray.bublina1());
        QCOMPARE(f.tray.pocet(), 0);
        QVERIFY(f.tray.text().isEmpty());
        QVERIFY(f.tray.stahnout());
    }

    void balloonTimeout_data()
    {
        QTest::addColumn<std::optional<qint32>>("timeout");
        QTest::addColumn<qint32>("expected");
        // With no timeout set, the record carries 0.
        QTest::newRow("unset: the shortest time") << std::optional<qint32>{} << 0;
        QTest::newRow("from the settings") << std::optional<qint32>{3000} << 3000;
    }

    void balloonTimeout()
    {
        QFETCH(std::optional<qint32>, timeout);
        QFETCH(qint32, expected);
        Fixture f;
        if (timeout) {
            f.tray.setTimeout(*timeout);
        }
        f.showBalloon(u"x"_s);
        QCOMPARE(f.port.calls().constLast().record.uTimeout, expected);
    }

    void textsCutToTheirFields_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("tip");
        QTest::addColumn<QString>("info");
        const QString smile = u"\U0001F600"_s;
        // The tip is capped at 127 UTF-16 units and the balloon text at 255; text at exactly those
        // lengths passes unchanged.
        QTest::newRow("at the limits") << QString(127, u'a') << QString(255, u'b') << QString(127, u'a')
                                       << QString(255, u'b');
        QTest::newRow("one over") << QString(128, u'a') << QString(256, u'b') << QString(127, u'a')
                                  << QString(255, u'b');
        QTest::newRow("far over") << QString(500, u'č') << QString(1000, u'ř') << QString(127, u'č')
                                  << QString(255, u'ř');
        // 126 plus a two-unit pair is 128, and a cut at 127 would split the pair, so the pair is
        // dropped whole and 126 remain; the balloon text likewise keeps 254.
        QTest::newRow("pair across the cut")
            << QString(126, u'a') + smile << QString(254, u'b') + smile << QString(126, u'a') << QString(254, u'b');
        // 125 plus the pair is exactly 127, and 253 plus it is 255, so both fit untouched.
        QTest::newRow("pair just inside") << QString(125, u'a') + smile << QString(253, u'b') + smile
                                          << QString(125, u'a') + smile << QString(253, u'b') + smile;
    }

    void textsCutToTheirFields()
    {
        QFETCH(QString, label);
        QFETCH(QString, text);
        QFETCH(QString, tip);
        QFETCH(QString, info);
        Fixture f;
        f.display.setLabel(label);
        f.showBalloon(text);
        const TrayRecord& sent = f.port.calls().constLast().record;
        QCOMPARE(sent.szTip, tip);
        QCOMPARE(sent.szInfo, info);
    }

    // After a balloon, a plain rebuild keeps the old balloon text, title and timeout in the record
    // but drops the balloon flag, so they go unused.
    void laterRebuildKeepsOldBalloonFieldsUnused()
    {
        Fixture f;
        f.tray.setTimeout(4000);
        f.showBalloon(u"Celkem: 2"_s);
        f.display.setWindowIcon(TrayIcon::Error);

        f.tray.SetNidData();

        const TrayRecord& sent = f.port.calls().constLast().record;
        QCOMPARE(sent.uFlags, FLAGS_PLAIN);
        QCOMPARE(sent.hIcon, TrayIcon::Error);
        QCOMPARE(sent.szInfo, u"Celkem: 2"_s);
        QCOMPARE(sent.szInfoTitle, u"Nová zpráva"_s);
        QCOMPARE(sent.uTimeout, 4000);
        QVERIFY(!f.tray.stahnout());
    }

    void refreshTrayLeavesStateAlone()
    {
        Fixture f;
        f.showBalloon(u"Celkem: 2"_s);
        f.tray.setBublina1(true);
        f.tray.setPocet(4);
        f.tray.setText(u"rozpracováno"_s);
        f.display.setLabel(u"STAHOVÁNÍ"_s);
        f.display.setWindowIcon(TrayIcon::Download);

        // RefreshTray sends a plain record from the current display but keeps bublina1, pocet,
        // text and stahnout, even with a balloon pending.
        f.tray.RefreshTray();

        // One Modify comes from showBalloon and one from RefreshTray.
        QCOMPARE(f.port.operations(), (QList<TrayOperation>{TrayOperation::Modify, TrayOperation::Modify}));
        const TrayRecord& sent = f.port.calls().constLast().record;
        QCOMPARE(sent.uFlags, FLAGS_PLAIN);
        QCOMPARE(sent.szTip, u"STAHOVÁNÍ"_s);
        QCOMPARE(sent.hIcon, TrayIcon::Download);
        QCOMPARE(sent.szInfo, u"Celkem: 2"_s);
        QVERIFY(f.tray.stahnout());
        QVERIFY(f.tray.bublina1());
        QCOMPARE(f.tray.pocet(), 4);
        QCOMPARE(f.tray.text(), u"rozpracováno"_s);
    }

    void directCallsPassTheRecordAsItStands_data()
    {
        QTest::addColumn<int>("call");
        QTest::addColumn<TrayOperation>("operation");
        QTest::newRow("unchanged send") << 0 << TrayOperation::Modify;
        QTest::newRow("add") << 1 << TrayOperation::Add;
        QTest::newRow("remove") << 2 << TrayOperation::Delete;
    }

    void directCallsPassTheRecordAsItStands()
    {
        QFETCH(int, call);
        QFETCH(TrayOperation, operation);
        Fixture f;
        f.showBalloon(u"Celkem: 1"_s);
        // The record as the balloon left it, which every direct call below must send unchanged.
        const TrayRecord before = f.tray.record();
        // A change of the display reaches the tray only through a rebuild, never through these calls.
        f.display.setLabel(u"KONTROLA"_s);
        f.display.setWindowIcon(TrayIcon::Check);
        f.tray.setText(u"další"_s);

        // The call column picks the method: 0 for sendUnchanged, 1 for add, anything else for
        // remove.
        if (call == 0) {
            f.tray.sendUnchanged();
        } else if (call == 1) {
            f.tray.add();
        } else {
            f.tray.remove();
        }

        // Exactly one call follows the balloon's Modify, and its record equals the snapshot, so
        // neither the new label nor the new text got in.
        QCOMPARE(f.port.calls().size(), 2);
        QCOMPARE(f.port.calls().constLast().operation, operation);
        QVERIFY(f.port.calls().constLast().record == before);
        QVERIFY(f.tray.stahnout());
    }
};

} // namespace posterak

QTEST_GUILESS_MAIN(posterak::TstTrayController)
#include "tst_traycontroller.moc"
