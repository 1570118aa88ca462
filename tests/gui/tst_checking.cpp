#include "FakePop3Server.h"
#include "MainWindowFixture.h"
#include "ResultCheck.h"
#include "TestFiles.h"
#include "base/accounts/AccountFile.h"
#include "base/checking/MailChecker.h"
#include "gui/common/MessageBox.h"
#include "gui/main/Posterak.h"
#include "gui/summary/Summary.h"
#include "gui/summary/SummaryHost.h"

#include <QAction>
#include <QFile>
#include <QHelpEvent>
#include <QLabel>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <QToolTip>
#include <QTreeView>
#include <memory>

using namespace Qt::StringLiterals;

namespace posterak {

namespace {

constexpr int SLOW_CHECK_LIMIT_MS = 20000;

} // namespace

// The main window while a check hangs on a server that greets and then says nothing more: the window,
// its menus and the tray must keep answering, and the check must end on its own time-out.
class TstChecking : public QObject
{
    Q_OBJECT

private:
    // The main window started on one account, whose server greets and then says nothing more.
    struct Fixture : testing::MainWindowFixture
    {
        test::FakePop3Server server;

        Fixture()
        {
            server.send("+OK Posterak fake server\r\n").stall();
            QVERIFY(server.listen());
            // A short POP3 time-out, so the hanging check ends within the test.
            QVERIFY(testing::writeFile(dataFile(u"config.cfg"_s), " 1500 \r\n 1000 \r\n"));
            const Account slow{u"Pomalý"_s, server.address(), u"jana"_s, u"heslo"_s, u"1"_s, true};
            QVERIFY_OK(AccountFile::write(dataFile(u"ucty.dat"_s), {slow}));
            start();
        }
        // The window goes before the server it talks to.
        ~Fixture() { window.reset(); }

        QString label() const { return child<QLabel>("Label1")->text(); }
        QString statusCell() const
        {
            const QAbstractItemModel* model = child<QTreeView>("ListView1")->model();
            return model->index(0, AccountTable::Status).data().toString();
        }
        QString statusTooltip() const
        {
            const QAbstractItemModel* model = child<QTreeView>("ListView1")->model();
            return model->index(0, AccountTable::Status).data(Qt::ToolTipRole).toString();
        }
        const TrayRecord& lastTray() const { return port.calls().last().record; }
    };

private Q_SLOTS:
    void init() { MessageBox::clearLastShown(); }

    void windowAndTrayAnswerDuringSlowCheck()
    {
        Fixture f;
        QVERIFY(f.window->isVisible());

        // Timer1 itself starts the round; a short interval stands in for the minute.
        f.window->program().timer1().start(10);
        QTRY_VERIFY(f.window->program().checker().isRunning());
        f.window->program().timer1().start(60000);
        QTRY_COMPARE(f.server.connectionCount(), 1);

        QCOMPARE(f.label(), u"KONTROLA"_s);
        QCOMPARE(f.statusCell(), u"Kontrola"_s);
        QCOMPARE(f.lastTray().szTip, u"KONTROLA"_s);
        QCOMPARE(f.lastTray().hIcon, TrayIcon::Check);

        // Minimising hides to the tray and the popup's "Maximalizovat" brings the window back, all while
        // the server keeps the check waiting.
        f.port.clear();
        f.window->setWindowState(Qt::WindowMinimized);
        QVERIFY(!f.window->isVisible());
        QCOMPARE(f.port.operations(),
                 (QList<TrayOperation>{TrayOperation::Delete, TrayOperation::Modify, TrayOperation::Add}));
        QCOMPARE(f.lastTray().szTip, u"KONTROLA"_s);
        f.trigger("mnuMaxim");
        QVERIFY(f.window->isVisible());
        QVERIFY(f.window->popupMenu()->isEnabled());

        // F6 while the round runs: check now waits for it, so the summary does not exist yet.
        QTest::keyClick(f.window.get(), Qt::Key_F6);
        QVERIFY(f.window->program().checker().isRunning());
        QCOMPARE(f.window->summaryHost().summary(), nullptr);
        QCOMPARE(f.label(), u"KONTROLA"_s);

        // The scheduled check ends on its time-out and check now follows with Timer1 off.
        QTRY_VERIFY_WITH_TIMEOUT(f.window->summaryHost().summary() != nullptr, SLOW_CHECK_LIMIT_MS);
        QVERIFY(!f.window->summaryHost().summary()->isVisible());
        QVERIFY(!f.window->program().timer1().isActive());
        QTRY_COMPARE_WITH_TIMEOUT(f.server.connectionCount(), 2, SLOW_CHECK_LIMIT_MS);
        QTRY_VERIFY_WITH_TIMEOUT(!f.window->program().checker().isRunning(), SLOW_CHECK_LIMIT_MS);

        QVERIFY(f.window->program().timer1().isActive());
        QCOMPARE(f.window->program().timer1().interval(), 60000);
        QCOMPARE(f.label(), u"NEČINNÝ"_s);
        QCOMPARE(f.statusCell(), u"Chyba"_s);
        QVERIFY(!f.statusTooltip().isEmpty() && f.statusTooltip() != u"Chyba"_s);
        QCOMPARE(f.lastTray().szTip, u"NEČINNÝ"_s);
        QCOMPARE(f.window->summaryHost().summary()->list().rows().size(), 0);
    }

    void exitDuringCheck()
    {
        Fixture f;
        f.trigger("mnu_checknow");
        QTRY_COMPARE(f.server.connectionCount(), 1);
        QVERIFY(f.window->program().checker().isRunning());

        MessageBox::setNextAnswer(QMessageBox::Yes);
        f.trigger("mnu_exit");
        QCOMPARE(f.quits, 1);
        QCOMPARE(f.lastTray().szTip, u"KONTROLA"_s);
        f.port.clear();
        // The program ends here: the windows go while the session still waits for the server.
        f.window.reset();
        QTest::qWait(100);
        QCOMPARE(f.port.calls().size(), 0);
    }

    // A server's words are text: markup in its -ERR reply shows as the characters it is, in the status cell's
    // tooltip as everywhere, and draws no picture the size of the screen.
    void serverWordsShownAsText()
    {
        testing::MainWindowFixture f;
        test::FakePop3Server server;
        server.send("+OK ready\r\n")
            .expect("CAPA")
            .send("+OK\r\nUSER\r\n.\r\n")
            .expect("USER jana")
            .send("-ERR <img width=6000 height=6000><b>zakázáno</b>\r\n")
            .close();
        QVERIFY(server.listen());
        const Account account{u"Pošta"_s, server.address(), u"jana"_s, u"heslo"_s, u"1"_s, true};
        QVERIFY_OK(AccountFile::write(f.dataFile(u"ucty.dat"_s), {account}));
        f.start();
        QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
        f.trigger("mnu_checknow");
        QTRY_VERIFY(!f.program->checker().isRunning());

        auto* view = f.child<QTreeView>("ListView1");
        const QModelIndex status = view->model()->index(0, AccountTable::Status);
        QCOMPARE(status.data().toString(), u"Chyba"_s);
        const QPoint at = view->visualRect(status).center();
        QHelpEvent help(QEvent::ToolTip, at, view->viewport()->mapToGlobal(at));
        QCoreApplication::sendEvent(view->viewport(), &help);
        QVERIFY(QToolTip::isVisible());
        QTextDocument shown;
        shown.setHtml(QToolTip::text());
        QCOMPARE(shown.toPlainText(), u"Server odmítl přihlášení: <img width=6000 height=6000><b>zakázáno</b>\n"
                                      u"Přihlášení nebylo šifrováno (server nenabízí TLS)."_s);
        QToolTip::hideText();
        f.window.reset();
    }
};

} // namespace posterak

QTEST_MAIN(posterak::TstChecking)
#include "tst_checking.moc"
