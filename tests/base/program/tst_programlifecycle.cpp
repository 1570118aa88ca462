/*
 * Tests ProgramLifecycle joined to a real TrayController, StatusDisplay and AccountTable, with a
 * RecordingTrayPort keeping every tray operation and the record sent with it. Each test builds a
 * Fixture whose temporary folder is the data folder, writes ucty.dat or config.cfg there, and
 * calls load. It then checks the table's rows and statuses, the order of tray operations, and what
 * the tray keeps. The close and exit tests follow load with closeRequested or exit and check which
 * of Delete, Modify and Add follow, and what konec reports.
 */
#include "RecordingTrayPort.h"
#include "ResultCheck.h"
#include "TestFiles.h"
#include "base/accounts/AccountFile.h"
#include "base/accounts/AccountTable.h"
#include "base/program/ProgramLifecycle.h"
#include "base/tray/StatusDisplay.h"
#include "base/tray/TrayController.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <optional>

using namespace Qt::StringLiterals;

namespace posterak {

class TstProgramLifecycle : public QObject
{
    Q_OBJECT

private:
    using Operations = QList<TrayOperation>;
    // This is the uFlags value every plain record from load and close is expected to carry.
    static constexpr quint32 FLAGS_PLAIN = 7;

    // Members are built in declaration order. dir, display and port exist before tray refers to
    // them, and tray, table and dir before lifecycle takes them.
    struct Fixture
    {
        QTemporaryDir dir;
        StatusDisplay display;
        RecordingTrayPort port;
        TrayController tray{display, port};
        // This is the status text every row gets when load fills the table.
        AccountTable table{u"Nečinný"_s};
        ProgramLifecycle lifecycle{tray, table, DataFolder{dir.path()}};
        // load overwrites this starting value only when config.cfg gives a number, as the
        // loadReadsSettings rows show.
        qint32 poptimeout = 10000;

        QString path(const QString& fileName) const { return dir.filePath(fileName); }

        void writeAccounts(const QList<Account>& accounts) const
        {
            QVERIFY_OK(AccountFile::write(path(u"ucty.dat"_s), accounts));
        }

        // The last port call this makes carries the balloon time load read from config.cfg, and it
        // leaves stahnout set.
        void showBalloon()
        {
            tray.setText(u"Celkem: 1"_s);
            tray.setBublina1(true);
            tray.SetNidData();
        }
    };

    static Account account(const QString& name)
    {
        return Account{name, u"pop.example.cz"_s, u"jana"_s, u"heslo"_s, u"5"_s, true};
    }

    static void checkPlainRecord(const TrayRecord& record)
    {
        QCOMPARE(record.uFlags, FLAGS_PLAIN);
        QCOMPARE(record.szTip, u"NEČINNÝ"_s);
        QCOMPARE(record.hIcon, TrayIcon::Program);
    }

private Q_SLOTS:
    void loadReadsSettings_data()
    {
        QTest::addColumn<std::optional<QByteArray>>("config");
        QTest::addColumn<qint32>("poptimeout");
        QTest::addColumn<qint32>("balloonTimeout");
        // Without config.cfg the time-out stays at the fixture's 10000 and the balloon time is 0.
        // The empty and non-numeric rows below end the same way.
        QTest::newRow("no config.cfg") << std::optional<QByteArray>{} << 10000 << 0;
        QTest::newRow("two lines") << std::optional<QByteArray>{" 3000 \r\n 5000 \r\n"_ba} << 3000 << 5000;
        // A file with one number uses it for both values.
        QTest::newRow("one line serves both") << std::optional<QByteArray>{" 4000 \r\n"_ba} << 4000 << 4000;
        QTest::newRow("empty file") << std::optional<QByteArray>{""_ba} << 10000 << 0;
        QTest::newRow("no numbers") << std::optional<QByteArray>{" abc \r\n xyz \r\n"_ba} << 10000 << 0;
    }

    void loadReadsSettings()
    {
        QFETCH(std::optional<QByteArray>, config);
        QFETCH(qint32, poptimeout);
        QFETCH(qint32, balloonTimeout);
        Fixture f;
        if (config) {
            QVERIFY(testing::writeFile(f.path(u"config.cfg"_s), *config));
        }

        f.lifecycle.load(f.poptimeout);
        f.showBalloon();

        QCOMPARE(f.poptimeout, poptimeout);
        // The uTimeout of the balloon record is the only way the balloon time load read shows up.
        QCOMPARE(f.port.calls().constLast().record.uTimeout, balloonTimeout);
    }

    void startupFillsTableThenAddsIcon()
    {
        Fixture f;
        f.writeAccounts({account(u"Pošta"_s), account(u"Práce"_s)});

        f.lifecycle.load(f.poptimeout);

        // load modifies the icon before adding it, and both records are plain.
        QCOMPARE(f.port.operations(), (Operations{TrayOperation::Modify, TrayOperation::Add}));
        checkPlainRecord(f.port.calls().at(0).record);
        checkPlainRecord(f.port.calls().at(1).record);
        QCOMPARE(f.table.rowCount(), 2);
        QCOMPARE(f.table.account(1).name, u"Práce"_s);
        QCOMPARE(f.table.status(0), u"Nečinný"_s);
        QCOMPARE(f.table.status(1), u"Nečinný"_s);
    }

    void accountFileProblemsStillAddIcon_data()
    {
        QTest::addColumn<std::optional<QByteArray>>("secondRecordLine");
        QTest::addColumn<int>("rows");
        QTest::newRow("no ucty.dat") << std::optional<QByteArray>{} << 0;
        QTest::newRow("empty ucty.dat") << std::optional<QByteArray>{""_ba} << 0;
        // The row name says these bytes replace a line of the second account. The reader stops
        // there and the first account stays as one row.
        QTest::newRow("damaged second account") << std::optional<QByteArray>{"\0\x01\r"_ba} << 1;
    }

    // The reader stops at the damaged line; the load keeps what came before it and goes on silently.
    void accountFileProblemsStillAddIcon()
    {
        QFETCH(std::optional<QByteArray>, secondRecordLine);
        QFETCH(int, rows);
        Fixture f;
        if (secondRecordLine) {
            QByteArray bytes;
            // The empty variant writes an empty ucty.dat without writing any accounts first.
            if (!secondRecordLine->isEmpty()) {
                f.writeAccounts({account(u"Pošta"_s), account(u"Práce"_s)});
                QFile file(f.path(u"ucty.dat"_s));
                QVERIFY(file.open(QIODevice::ReadOnly));
                QList<QByteArray> lines = file.readAll().split('\n');
                // This needs at least eight lines in the file written from two accounts, and index
                // 7 must be the line the row means.
                lines[7] = *secondRecordLine;
                bytes = lines.join('\n');
            }
            QVERIFY(testing::writeFile(f.path(u"ucty.dat"_s), bytes));
        }

        f.lifecycle.load(f.poptimeout);

        QCOMPARE(f.table.rowCount(), rows);
        QCOMPARE(f.port.operations(), (Operations{TrayOperation::Modify, TrayOperation::Add}));
    }

    void reloadRebuildsTableAndTray()
    {
        Fixture f;
        f.writeAccounts({account(u"Pošta"_s), account(u"Práce"_s)});
        f.lifecycle.load(f.poptimeout);
        f.table.setStatus(0, u"Kontrola"_s);
        f.showBalloon();
        f.tray.setPocet(3);
        f.tray.setText(u"rozpracováno"_s);
        f.writeAccounts({account(u"Nový"_s)});
        // Clearing the port means only the calls made by the second load are compared.
        f.port.clear();

        f.lifecycle.load(f.poptimeout);

        QCOMPARE(f.table.rowCount(), 1);
        QCOMPARE(f.table.account(0).name, u"Nový"_s);
        QCOMPARE(f.table.status(0), u"Nečinný"_s);
        QCOMPARE(f.port.operations(), (Operations{TrayOperation::Modify, TrayOperation::Add}));
        checkPlainRecord(f.port.calls().constLast().record);
        // Reloading clears the balloon state but keeps pocet and the tray text as they were.
        QVERIFY(!f.tray.stahnout());
        QCOMPARE(f.tray.pocet(), 3);
        QCOMPARE(f.tray.text(), u"rozpracováno"_s);
    }

    void closeRemovesAndPutsBackIcon()
    {
        Fixture f;
        f.lifecycle.load(f.poptimeout);
        f.showBalloon();
        QVERIFY(f.tray.stahnout());
        f.port.clear();

        // With konec unset the close is refused: the icon is deleted, then put back plain by
        // Modify and Add.
        QVERIFY(!f.lifecycle.closeRequested());

        QCOMPARE(f.port.operations(), (Operations{TrayOperation::Delete, TrayOperation::Modify, TrayOperation::Add}));
        // The Delete record still shows the new-mail icon that showBalloon's state left.
        QCOMPARE(f.port.calls().at(0).record.hIcon, TrayIcon::NewMail);
        checkPlainRecord(f.port.calls().at(2).record);
        QVERIFY(!f.tray.stahnout());
        QVERIFY(!f.lifecycle.konec());
    }

    void exitRemovesIconOnly()
    {
        Fixture f;
        f.lifecycle.load(f.poptimeout);
        f.port.clear();

        f.lifecycle.exit();

        // exit sets konec and only deletes the icon, without putting it back.
        QVERIFY(f.lifecycle.konec());
        QCOMPARE(f.port.operations(), Operations{TrayOperation::Delete});
        // Once the exit is confirmed a close goes ahead and puts no icon back.
        QVERIFY(f.lifecycle.closeRequested());
        // This second Delete comes from the close that now goes ahead. No Modify or Add follows
        // it.
        QCOMPARE(f.port.operations(), (Operations{TrayOperation::Delete, TrayOperation::Delete}));
    }
};

} // namespace posterak

QTEST_GUILESS_MAIN(posterak::TstProgramLifecycle)
#include "tst_programlifecycle.moc"
