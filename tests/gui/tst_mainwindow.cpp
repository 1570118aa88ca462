/*
 * Qt Test suite for the main window Posterak, driven through a MainWindowFixture that owns a data
 * folder, a recording tray port and an exit counter. It checks widget geometry, menus, the summary
 * items, tray clicks, remembered placement, start-up arguments, reload and the exit question. Each
 * test builds its own fixture. Anything that changes start-up, such as trayAvailable, the
 * arguments or files in the data folder, is set before start(). The port is cleared before the
 * step under test, so the recorded tray operations belong to that step alone. Message box answers
 * are scripted with MessageBox::setNextAnswer and read back with lastShown.
 */
#include "MainWindowFixture.h"
#include "TestFiles.h"
#include "gui/common/MessageBox.h"
#include "gui/main/Posterak.h"
#include "gui/summary/Summary.h"
#include "gui/summary/SummaryHost.h"

#include <QAction>
#include <QCloseEvent>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <memory>

using namespace Qt::StringLiterals;

namespace posterak {

// Every slot makes a fresh Fixture, so no window, tray record or settings file carries over from
// one test to the next.
class TstMainWindow : public QObject
{
    Q_OBJECT

private:
    using Operations = QList<TrayOperation>;

    // The main window made at once (started by each test), its exit only counted.
    struct Fixture : testing::MainWindowFixture
    {
        // Only makes the window from the arguments and does not start it; the menu tests inspect
        // it unstarted, the others call window->start() themselves.
        explicit Fixture(const QStringList& arguments = {}) { makeWindow(arguments); }

        void writeConfig(const QByteArray& bytes) const
        {
            // QVERIFY returns from this helper only, so a failed write is recorded but the calling
            // test goes on to its next line.
            QVERIFY(testing::writeFile(dataFile(u"config.cfg"_s), bytes));
        }

        void hideInTray()
        {
            // With a tray available, minimising hides the window; hideOnMinimiseAndClose checks
            // this, and the following QVERIFY depends on it.
            window->setWindowState(Qt::WindowMinimized);
            QVERIFY(!window->isVisible());
            // Cleared so trayClicks and mnuMaximBringsBackInNormalSize see only the tray calls of
            // the step they test; they expect none at all.
            port.clear();
        }
    };

private Q_SLOTS:
    // Qt Test runs init before each test function, so a box recorded by one test cannot satisfy
    // the lastShown check of the next.
    void init() { MessageBox::clearLastShown(); }

    void controls()
    {
        Fixture f;
        f.window->start();
        Posterak& w = *f.window;

        QCOMPARE(w.objectName(), u"Posterak"_s);
        QCOMPARE(w.windowTitle(), u"POP3 Posterak"_s);
        QVERIFY(w.isVisible());
        QVERIFY(w.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(w.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
        QCOMPARE(w.centralWidget()->size(), QSize(312, 206));
        // The minimum equals the starting size, so the user can only make the window larger.
        QCOMPARE(w.minimumSize(), w.size());

        auto* image1 = f.child<QLabel>("Image1");
        QVERIFY(image1);
        QCOMPARE(image1->geometry(), QRect(8, 8, 32, 32));
        QVERIFY(!image1->pixmap().isNull());

        auto* label1 = f.child<QLabel>("Label1");
        QVERIFY(label1);
        // The idle text; the tray tip at start carries the same text (see noshow).
        QCOMPARE(label1->text(), u"NEČINNÝ"_s);
        QCOMPARE(label1->geometry(), QRect(56, 8, 249, 33));
        QCOMPARE(label1->font().family(), u"Arial Black"_s);
        QCOMPARE(label1->font().pointSizeF(), 15.75);

        auto* list = f.child<QTreeView>("ListView1");
        QVERIFY(list);
        QCOMPARE(list->geometry(), QRect(8, 48, 297, 153));
        // The list shows the program's account table itself, not a copy, so edits to the accounts
        // appear in it at once.
        QCOMPARE(list->model(), &w.program().accounts());
        QCOMPARE(list->font().family(), u"Small Fonts"_s);
        QCOMPARE(list->font().pointSizeF(), 6.75);
        const QStringList headers{u"Název"_s, u"Účet"_s, u"Uživ."_s, u"Status"_s, u"Prodleva"_s};
        // "Prodleva" was drawn 36 wide; in DejaVu Sans its title needs 49, and the list has the room. The names
        // take what the columns leave of the list.
        const QList<int> widths{65, 69, 56, 56, 49};
        // The names column is stored as 56 wide (see placeRemembered) but shows 65 here, because
        // it takes the room the other columns leave in the list.
        for (int column = 0; column < headers.size(); ++column) {
            QCOMPARE(list->model()->headerData(column, Qt::Horizontal).toString(), headers.at(column));
            QCOMPARE(list->columnWidth(column), widths.at(column));
        }

        QCOMPARE(w.program().timer1().objectName(), u"Timer1"_s);
        QVERIFY(w.program().timer1().isActive());
        // Timer1 fires once a minute.
        QCOMPARE(w.program().timer1().interval(), 60000);
        QCOMPARE(w.program().pop().objectName(), u"POP"_s);
        // No config.cfg is written in this test, so 10000 is the value used without one.
        QCOMPARE(w.program().poptimeout(), 10000);
    }

    void statusShownInWindow()
    {
        Fixture f;
        f.window->start();
        auto* label1 = f.child<QLabel>("Label1");
        // The cache key identifies the pixmap, so a different key after setImage proves that a new
        // picture was set.
        const qint64 programPicture = f.child<QLabel>("Image1")->pixmap().cacheKey();

        f.window->program().display().setLabel(u"KONTROLA"_s);
        f.window->program().display().setImage(TrayIcon::Check);

        QCOMPARE(label1->text(), u"KONTROLA"_s);
        QVERIFY(f.child<QLabel>("Image1")->pixmap().cacheKey() != programPicture);
        // Text from a server may reach the label; it must never be read as markup.
        QCOMPARE(label1->textFormat(), Qt::PlainText);
    }

    void menuItems_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QKeySequence>("shortcut");
        QTest::newRow("mnu_define") << u"mnu_define"_s << u"&Definovat účty"_s << QKeySequence(Qt::Key_F5);
        QTest::newRow("mnu_checknow") << u"mnu_checknow"_s << u"&Zkontrolovat hned"_s << QKeySequence(Qt::Key_F6);
        QTest::newRow("mnu_info") << u"mnu_info"_s << u"I&nformace"_s << QKeySequence(Qt::Key_F1);
        QTest::newRow("mnu_exit") << u"mnu_exit"_s << u"&Konec"_s << QKeySequence(Qt::CTRL | Qt::Key_X);
        QTest::newRow("mnu_runatstart") << u"mnu_runatstart"_s << u"&Spouštět po přihlášení"_s << QKeySequence();
        QTest::newRow("configuration") << u"configuration"_s << u"&Konfigurovat"_s << QKeySequence(Qt::Key_F8);
        QTest::newRow("mnuMaxim") << u"mnuMaxim"_s << u"Maximalizovat"_s << QKeySequence();
        QTest::newRow("mnuHned") << u"mnuHned"_s << u"Zkontrolovat hned"_s << QKeySequence();
        QTest::newRow("mnu_finish") << u"mnu_finish"_s << u"Ukončit POP3 Posterak"_s << QKeySequence();
        QTest::newRow("mnu_summary") << u"mnu_summary"_s << u"&Souhrn"_s << QKeySequence();
        QTest::newRow("mnuSouhrn") << u"mnuSouhrn"_s << u"Souhrn"_s << QKeySequence();
    }

    void menuItems()
    {
        QFETCH(QString, item);
        QFETCH(QString, caption);
        QFETCH(QKeySequence, shortcut);
        Fixture f;
        auto* action = f.window->findChild<QAction*>(item);
        QVERIFY(action);
        // Compared raw, '&' included, so the keyboard mnemonic is part of what is checked.
        QCOMPARE(action->text(), caption);
        QCOMPARE(action->shortcut(), shortcut);
    }

    void menuLayout_data()
    {
        QTest::addColumn<QString>("menu");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("items");
        QTest::newRow("mnu_check") << u"mnu_check"_s << u"&Posterak"_s
                                   << QStringList{u"mnu_define"_s, u"mnu_checknow"_s, u"od1"_s, u"mnu_info"_s,
                                                  u"od2"_s,        u"mnu_exit"_s,     u"od3"_s, u"mnu_summary"_s};
        QTest::newRow("mnusetup") << u"mnusetup"_s << u"&Nastavení"_s
                                  << QStringList{u"mnu_runatstart"_s, u"od4"_s, u"configuration"_s};
        QTest::newRow("mnuPopup") << u"mnuPopup"_s << u"Popup"_s
                                  << QStringList{u"mnuMaxim"_s,   u"mnuHned"_s, u"mnuod1"_s,
                                                 u"mnu_finish"_s, u"mnuod2"_s,  u"mnuSouhrn"_s};
    }

    void menuLayout()
    {
        QFETCH(QString, menu);
        QFETCH(QString, title);
        QFETCH(QStringList, items);
        Fixture f;
        auto* found = f.window->findChild<QMenu*>(menu);
        QVERIFY(found);
        QCOMPARE(found->title(), title);
        QStringList names;
        for (const QAction* action : found->actions()) {
            names.append(action->objectName());
            const bool separatorName =
                action->objectName().startsWith(u"od"_s) || action->objectName().startsWith(u"mnuod"_s);
            QCOMPARE(action->isSeparator(), separatorName);
        }
        // Compared as a list, so order and count matter as well as membership.
        QCOMPARE(names, items);
    }

    // "Souhrn" from both menus while the last check now's rows exist: the way to the list after "Zkontrolovat
    // hned", also once the window was closed.
    void summaryItems()
    {
        Fixture f;
        f.window->start();
        auto* menuItem = f.window->findChild<QAction*>(u"mnu_summary"_s);
        auto* trayItem = f.window->findChild<QAction*>(u"mnuSouhrn"_s);
        // Both items stay disabled until there is at least one row to show.
        QVERIFY(!menuItem->isEnabled() && !trayItem->isEnabled());

        SummaryList* list = f.window->ensureSummary();
        // Creating an empty list is not enough to enable them; the first appended row does it.
        QVERIFY(!menuItem->isEnabled());
        list->append({u"A"_s, u"Od"_s, u"Věc"_s, 1, u"pop.a.cz"_s, u"jana"_s, u"u1"_s});
        QVERIFY(menuItem->isEnabled() && trayItem->isEnabled());

        trayItem->trigger();
        QPointer<Summary> summary = f.window->summaryHost().summary();
        QVERIFY(summary->isVisible());
        summary->close();
        // QTRY because the closed window is deleted later from the event loop; the QPointer turns
        // null only then.
        QTRY_VERIFY(summary.isNull());
        // The rows live outside the closed window, so the items stay enabled and the next open
        // shows the same row.
        QVERIFY(menuItem->isEnabled() && trayItem->isEnabled());

        menuItem->trigger();
        summary = f.window->summaryHost().summary();
        QVERIFY(summary && summary->isVisible());
        QCOMPARE(summary->list().rowCount(), 1);
        QCOMPARE(summary->list().row(0).subject, u"Věc"_s);

        // A check now that finds nothing leaves nothing to open.
        f.window->ensureSummary()->clear();
        // Emptying the list disables both items again, whichever menu they sit in.
        QVERIFY(!menuItem->isEnabled() && !trayItem->isEnabled());
    }

    // F5, F8 and F1 bring back a window the user minimised, not only to the front.
    void keysRestoreMinimised_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("window");
        QTest::newRow("Ucty") << u"mnu_define"_s << u"Ucty"_s;
        QTest::newRow("Konfigurace") << u"configuration"_s << u"Konfigurace"_s;
        QTest::newRow("Info") << u"mnu_info"_s << u"Info"_s;
    }

    void keysRestoreMinimised()
    {
        QFETCH(QString, item);
        QFETCH(QString, window);
        Fixture f;
        f.window->start();
        f.trigger(qPrintable(item));
        // Looked up as a child of the main window, so each window these items open is parented to
        // it.
        auto* opened = f.window->findChild<QWidget*>(window);
        QVERIFY(opened);
        opened->showMinimized();
        QTRY_VERIFY(opened->isMinimized());

        f.trigger(qPrintable(item));
        // The same object: a second trigger reuses the open window and does not make a new one.
        QCOMPARE(f.window->findChild<QWidget*>(window), opened);
        // QTRY because restoring goes through the window system and can complete after trigger
        // returns.
        QTRY_VERIFY(!opened->isMinimized());
        QVERIFY(opened->isVisible());
    }

    void growsWithTheWindow()
    {
        Fixture f;
        f.window->start();
        QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
        const QRect list = f.child<QTreeView>("ListView1")->geometry();
        const QRect label = f.child<QLabel>("Label1")->geometry();
        const QRect image = f.child<QLabel>("Image1")->geometry();

        auto* view = f.child<QTreeView>("ListView1");
        QList<int> before;
        for (int column = 0; column < AccountTable::ColumnCount; ++column) {
            before.append(view->columnWidth(column));
        }

        f.window->resize(f.window->width() + 300, f.window->height() + 200);
        // The list grows in both directions, the label only in width, and the image stays where it
        // was.
        QTRY_COMPARE(view->geometry(), list.adjusted(0, 0, 300, 200));
        QCOMPARE(f.child<QLabel>("Label1")->geometry(), label.adjusted(0, 0, 300, 0));
        QCOMPARE(f.child<QLabel>("Image1")->geometry(), image);
        // The names take the room; the other columns keep their widths.
        QCOMPARE(view->columnWidth(AccountTable::Nazev), before[0] + 300);
        for (int column = AccountTable::Ucet; column < AccountTable::ColumnCount; ++column) {
            QCOMPARE(view->columnWidth(column), before[column]);
        }
        // The columns fill the viewport exactly, with no gap and no horizontal overflow.
        QCOMPARE(view->header()->length(), view->viewport()->width());
    }

    // Where the user left the window and how wide they made the columns, in posterak.ini for the next start.
    void placeRemembered()
    {
        Fixture f;
        f.window->start();
        QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
        f.window->move(120, 90);
        f.window->resize(600, 400);
        f.child<QTreeView>("ListView1")->header()->resizeSection(AccountTable::Ucet, 150);
        // The window is destroyed before the program; posterak.ini is read only after both are
        // gone, when the place has been written.
        f.window.reset();
        f.program.reset();
        // The names' own width, not the room the window gave them.
        QSettings ini(f.dir.filePath(u"posterak.ini"_s), QSettings::IniFormat);
        QCOMPARE(ini.value(u"Posterak.ListView1/columns"_s).toStringList(),
                 (QStringList{u"56"_s, u"150"_s, u"56"_s, u"56"_s, u"49"_s}));

        // A second start from the same data folder reads posterak.ini back.
        Posterak& again = f.start();
        QCOMPARE(again.size(), QSize(600, 400));
        QCOMPARE(again.pos(), QPoint(120, 90));
        const auto* view = again.findChild<QTreeView*>(u"ListView1"_s);
        QCOMPARE(view->columnWidth(AccountTable::Ucet), 150);
        // QTRY because the names column stretches only after the layout has run.
        QTRY_COMPARE(view->header()->length(), view->viewport()->width());
    }

    // A place and size remembered on a larger screen, or at another scale, open on the screen of now: the whole
    // window on it, no larger than it, no smaller than designed.
    void rememberedPlaceFitsTheScreen_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QByteArray>("geometry");

        // Geometry is written to the ini as "x, y, width, height"; these rows lie partly off the
        // screen, exceed it, or sit above its top.
        QTest::newRow("main window off the right and bottom edges") << u"Posterak"_s << "700, 500, 400, 300"_ba;
        QTest::newRow("main window larger than the screen") << u"Posterak"_s << "0, 0, 1600, 840"_ba;
        QTest::newRow("Souhrn left at another scale") << u"Summary"_s << "300, 200, 1600, 840"_ba;
        QTest::newRow("Souhrn above the screen") << u"Summary"_s << "100, -300, 500, 300"_ba;
    }

    void rememberedPlaceFitsTheScreen()
    {
        QFETCH(QString, window);
        QFETCH(QByteArray, geometry);

        // The bare fixture, so posterak.ini is in place before start() builds the window and reads
        // it.
        testing::MainWindowFixture f;
        QVERIFY(testing::writeFile(f.dataFile(u"posterak.ini"_s),
                                   "[" + window.toLatin1() + "]\ngeometry=" + geometry + "\nmaximized=false\n"));
        f.start();
        QWidget* opened = f.window.get();
        if (window == u"Summary"_s) {
            f.window->summaryHost().showSummary();
            opened = f.window->summaryHost().summary();
        }
        QVERIFY(QTest::qWaitForWindowExposed(opened));
        const QRect screen = opened->screen()->availableGeometry();
        // Frame geometry includes the title bar, so the whole window including its decoration must
        // lie on the available area; on failure the message gives the frame as x,y WxH.
        QVERIFY2(screen.contains(opened->frameGeometry()), qPrintable(u"%1,%2 %3x%4"_s.arg(opened->frameGeometry().x())
                                                                          .arg(opened->frameGeometry().y())
                                                                          .arg(opened->frameGeometry().width())
                                                                          .arg(opened->frameGeometry().height())));
        QVERIFY(opened->width() >= opened->minimumWidth() && opened->height() >= opened->minimumHeight());
    }

    void menuBarHoldsTwoMenus()
    {
        Fixture f;
        QStringList titles;
        for (const QAction* action : f.window->menuBar()->actions()) {
            titles.append(action->text());
        }
        QCOMPARE(titles, (QStringList{u"&Posterak"_s, u"&Nastavení"_s}));
        // The popup menu is not on the bar; it is the tray's menu.
        QCOMPARE(f.window->popupMenu()->objectName(), u"mnuPopup"_s);
    }

    void noshow_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("trayAvailable");
        QTest::addColumn<bool>("visible");
        QTest::addColumn<bool>("minimized");
        QTest::newRow("noshow") << QStringList{u"noshow"_s} << true << false << false;
        // Only a lone, lower-case "noshow" hides the window; capitals, an extra argument or an
        // empty one leave it shown.
        QTest::newRow("capitals") << QStringList{u"NOSHOW"_s} << true << true << false;
        QTest::newRow("a further argument") << QStringList{u"noshow"_s, u"x"_s} << true << true << false;
        QTest::newRow("no arguments") << QStringList{} << true << true << false;
        QTest::newRow("one empty argument") << QStringList{QString()} << true << true << false;
        // Without a tray the window cannot hide, so it stays visible but minimised.
        QTest::newRow("noshow without a tray") << QStringList{u"noshow"_s} << false << true << true;
    }

    void noshow()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, trayAvailable);
        QFETCH(bool, visible);
        QFETCH(bool, minimized);
        Fixture f(arguments);
        // Set after construction but before start(), which is where the tray's availability is
        // used.
        f.trayAvailable = trayAvailable;

        f.window->start();

        QCOMPARE(f.window->isVisible(), visible);
        QCOMPARE(f.window->isMinimized(), minimized);
        // At start the icon is first modified and then added, with the idle tip and the program's
        // icon.
        QCOMPARE(f.port.operations(), (Operations{TrayOperation::Modify, TrayOperation::Add}));
        QCOMPARE(f.port.calls().constLast().record.szTip, u"NEČINNÝ"_s);
        QCOMPARE(f.port.calls().constLast().record.hIcon, TrayIcon::Program);
    }

    void reloadRepeatsLoad()
    {
        Fixture f({u"noshow"_s});
        // The first line is the POP timeout and the second the tray timeout; the spaces and CRLF
        // around the numbers are accepted.
        f.writeConfig(" 3000 \r\n 5000 \r\n");
        f.window->start();
        QCOMPARE(f.window->program().poptimeout(), 3000);
        QCOMPARE(f.window->program().pop().options().timeoutMs, 3000);
        QCOMPARE(f.window->program().tray().timeout(), 5000);

        // Started hidden, the window is made complete when it is first shown.
        f.trigger("mnuMaxim");
        QVERIFY(f.window->isVisible());
        QCOMPARE(f.child<QLabel>("Label1")->text(), u"NEČINNÝ"_s);
        QCOMPARE(f.child<QTreeView>("ListView1")->model(), &f.window->program().accounts());
        f.writeConfig(" 4000 \r\n");
        f.port.clear();

        // reload repeats start-up with the same noshow argument, so the window is hidden again and
        // the tray icon is modified and added anew.
        f.window->reload();

        QVERIFY(!f.window->isVisible());
        QCOMPARE(f.window->program().pop().options().timeoutMs, 4000);
        // With only one line in config.cfg, the tray timeout takes that value too: 4000.
        QCOMPARE(f.window->program().tray().timeout(), 4000);
        QCOMPARE(f.port.operations(), (Operations{TrayOperation::Modify, TrayOperation::Add}));
    }

    void hideOnMinimiseAndClose_data()
    {
        QTest::addColumn<bool>("close");
        QTest::addColumn<bool>("trayAvailable");
        QTest::addColumn<bool>("visible");
        QTest::newRow("minimise into the tray") << false << true << false;
        QTest::newRow("close into the tray") << true << true << false;
        QTest::newRow("minimise without a tray") << false << false << true;
        QTest::newRow("close without a tray") << true << false << true;
    }

    void hideOnMinimiseAndClose()
    {
        QFETCH(bool, close);
        QFETCH(bool, trayAvailable);
        QFETCH(bool, visible);
        Fixture f;
        f.trayAvailable = trayAvailable;
        f.window->start();
        // Set so the test can check that hiding the window clears it.
        f.window->program().tray().setStahnout(true);
        f.port.clear();

        if (close) {
            // close() returns false: the close is refused and the window goes to the tray or is
            // minimised instead.
            QVERIFY(!f.window->close());
        } else {
            f.window->setWindowState(Qt::WindowMinimized);
        }

        QCOMPARE(f.window->isVisible(), visible);
        // Minimising always leaves the window minimised; closing does so only when there is no
        // tray to hide in.
        QCOMPARE(f.window->isMinimized(), !close || !trayAvailable);
        // In every row the icon is deleted, modified and added again, and the program never exits.
        QCOMPARE(f.port.operations(), (Operations{TrayOperation::Delete, TrayOperation::Modify, TrayOperation::Add}));
        QVERIFY(!f.window->program().tray().stahnout());
        QCOMPARE(f.quits, 0);
    }

    void exitQuestion_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QMessageBox::StandardButton>("answer");
        QTest::newRow("menu, yes") << u"mnu_exit"_s << QMessageBox::Yes;
        QTest::newRow("menu, no") << u"mnu_exit"_s << QMessageBox::No;
        QTest::newRow("tray menu, yes") << u"mnu_finish"_s << QMessageBox::Yes;
        QTest::newRow("tray menu, no") << u"mnu_finish"_s << QMessageBox::No;
        QTest::newRow("box closed") << u"mnu_exit"_s << QMessageBox::Cancel;
    }

    void exitQuestion()
    {
        QFETCH(QString, item);
        QFETCH(QMessageBox::StandardButton, answer);
        Fixture f;
        f.window->start();
        f.port.clear();

        // Answers the next box without showing it, and the box is then readable through lastShown.
        MessageBox::setNextAnswer(answer);
        f.window->findChild<QAction*>(item)->trigger();

        const std::optional<MessageBox::Shown> shown = MessageBox::lastShown();
        QVERIFY(shown);
        QCOMPARE(shown->text, u"Opravdu chcete POP3 Posterak ukončit?"_s);
        QCOMPARE(shown->caption, u"Konec"_s);
        QCOMPARE(shown->icon, QMessageBox::Question);
        QCOMPARE(shown->buttons, QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(shown->defaultButton, QMessageBox::Yes);
        const bool ends = answer == QMessageBox::Yes;
        // konec() must agree with the answer: only Yes counts, and Cancel (the box closed) behaves
        // like No.
        QCOMPARE(f.window->konec(), ends);
        QCOMPARE(f.quits, ends ? 1 : 0);
        // Only a confirmed exit deletes the tray icon; the window stays visible because exiting
        // goes through the counted quit action.
        QCOMPARE(f.port.operations(), ends ? Operations{TrayOperation::Delete} : Operations{});
        QVERIFY(f.window->isVisible());
    }

    void shortcutAsksToExit()
    {
        Fixture f;
        f.window->start();
        f.window->activateWindow();
        // The shortcut reaches the window only when it is active.
        QVERIFY(QTest::qWaitForWindowActive(f.window.get()));

        // No, so the question is shown and recorded but the program does not exit.
        MessageBox::setNextAnswer(QMessageBox::No);
        QTest::keyClick(f.window.get(), Qt::Key_X, Qt::ControlModifier);

        QVERIFY(MessageBox::lastShown());
        QCOMPARE(MessageBox::lastShown()->caption, u"Konec"_s);
    }

    void trayClicks_data()
    {
        QTest::addColumn<QSystemTrayIcon::ActivationReason>("reason");
        QTest::addColumn<bool>("stahnout");
        QTest::addColumn<bool>("showsWindow");
        QTest::addColumn<bool>("showsSummary");
        QTest::newRow("click") << QSystemTrayIcon::Trigger << false << true << false;
        QTest::newRow("double click") << QSystemTrayIcon::DoubleClick << false << true << false;
        // After a balloon (stahnout set), a click opens the summary and the window stays hidden.
        QTest::newRow("click after a balloon") << QSystemTrayIcon::Trigger << true << false << true;
        QTest::newRow("right click: the tray's menu") << QSystemTrayIcon::Context << false << false << false;
        QTest::newRow("right click after a balloon") << QSystemTrayIcon::Context << true << false << false;
        // A middle click does nothing, even with stahnout set.
        QTest::newRow("middle click") << QSystemTrayIcon::MiddleClick << true << false << false;
    }

    void trayClicks()
    {
        QFETCH(QSystemTrayIcon::ActivationReason, reason);
        QFETCH(bool, stahnout);
        QFETCH(bool, showsWindow);
        QFETCH(bool, showsSummary);
        Fixture f;
        f.window->start();
        f.hideInTray();
        f.window->program().tray().setStahnout(stahnout);

        f.window->trayActivated(reason);

        QCOMPARE(f.window->isVisible(), showsWindow);
        QCOMPARE(f.window->isMinimized(), !showsWindow);
        const Summary* summary = f.window->summaryHost().summary();
        QCOMPARE(summary != nullptr && summary->isVisible(), showsSummary);
        // When no summary opens, the flag is left as it was and the tray is not touched.
        if (!showsSummary) {
            QCOMPARE(f.window->program().tray().stahnout(), stahnout);
            QVERIFY(f.port.calls().isEmpty());
        }
        // No tray click asks anything.
        QVERIFY(!MessageBox::lastShown());
    }

    void doubleClickActsOnBothReleases()
    {
        Fixture f;
        f.window->start();
        f.hideInTray();

        // The desktop reports the first release as a click and the second as the double click.
        f.window->trayActivated(QSystemTrayIcon::Trigger);
        QVERIFY(f.window->isVisible());
        f.hideInTray();
        f.window->trayActivated(QSystemTrayIcon::DoubleClick);
        QVERIFY(f.window->isVisible());
    }

    void mnuMaximBringsBackInNormalSize()
    {
        Fixture f;
        f.window->start();
        f.hideInTray();

        f.trigger("mnuMaxim");

        QVERIFY(f.window->isVisible());
        // Despite its name, mnuMaxim brings the window back in normal state, not maximised.
        QCOMPARE(f.window->windowState(), Qt::WindowNoState);
        QVERIFY(f.port.calls().isEmpty());
    }

    // The confirmed exit leaves the event loop without offering any window a close: a window that stores its
    // values when closed must not store them then.
    void exitClosesNoWindow()
    {
        // Counts close events, so the test can prove none reached this window.
        struct CloseCounter : QWidget
        {
            using QWidget::QWidget;
            int closes = 0;
            void closeEvent(QCloseEvent* event) override
            {
                ++closes;
                event->accept();
            }
        };

        testing::MainWindowFixture f;
        Posterak& window = f.start();
        // The quit action really ends the event loop with 0, which the exec() below returns.
        window.setQuitAction([] { QCoreApplication::exit(0); });
        RecordingTrayPort& port = f.port;
        auto* other = new CloseCounter(&window);
        // A separate top-level window that is still owned by the main window.
        other->setWindowFlag(Qt::Window);
        other->show();
        port.clear();

        // Queued with a zero delay so the exit is triggered from inside exec(), after the loop has
        // started.
        QTimer::singleShot(0, &window, [&window] {
            MessageBox::setNextAnswer(QMessageBox::Yes);
            window.findChild<QAction*>(u"mnu_exit"_s)->trigger();
        });
        QTimer guard;
        guard.setSingleShot(true);
        // If no exit comes within 10 s, the loop ends with 1, so the QCOMPARE fails instead of the
        // test hanging.
        connect(&guard, &QTimer::timeout, qApp, [] { QCoreApplication::exit(1); });
        guard.start(10000);

        QCOMPARE(QCoreApplication::exec(), 0);
        QCOMPARE(other->closes, 0);
        // Exiting deletes only the tray icon; no other tray operation is recorded.
        QCOMPARE(port.operations(), Operations{TrayOperation::Delete});
    }
};

} // namespace posterak

// QTEST_MAIN makes the application and runs each private slot; the .moc include is needed because
// the Q_OBJECT classes are declared in this .cpp file.
QTEST_MAIN(posterak::TstMainWindow)
#include "tst_mainwindow.moc"
