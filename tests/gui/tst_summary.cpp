#include "FakePop3Server.h"
#include "MainWindowFixture.h"
#include "PrivateDesktop.h"
#include "RecordingTrayPort.h"
#include "TestFiles.h"
#include "base/accounts/AccountTable.h"
#include "base/pop3/SessionFactory.h"
#include "base/summary/DeleteJob.h"
#include "base/summary/MailboxKey.h"
#include "base/text/DisplayText.h"
#include "base/tray/StatusDisplay.h"
#include "base/tray/TrayController.h"
#include "gui/common/MessageBox.h"
#include "gui/main/Posterak.h"
#include "gui/summary/Summary.h"
#include "gui/summary/SummaryHost.h"
#include "gui/summary/Vlastnosti.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QToolTip>
#include <QTreeView>

using namespace Qt::StringLiterals;

namespace posterak {

namespace {

// The summary as the main window would have it: its own status display, tray and account table.
struct Fixture
{
    StatusDisplay display;
    RecordingTrayPort port;
    // Declared after display and port, which it takes by reference; members are built in
    // declaration order, so moving it up would hand it unconstructed objects.
    TrayController tray{display, port};
    AccountTable accounts{u"Nečinný"_s};
    pop3::SessionFactory mainPop;
    // Last for the same reason: the SummaryContext refers to all four members above it.
    SummaryHost host{SummaryContext{accounts, display, tray, mainPop}};

    // Creates the window on the first call and returns the same one afterwards, as openingSteps
    // checks; every helper goes through it, so merely looking up a control builds the window.
    Summary* summary() { return host.ensureSummary(); }

    // Searches the window's descendants by object name; the result is null when no child of type T
    // has that name.
    template <typename T> T* child(const char* name) { return summary()->findChild<T*>(QLatin1StringView(name)); }

    void click(const char* button) { child<QPushButton>(button)->click(); }

    // Rows as check now lists them: account A on the given server, messages 1..count.
    void listMessages(const QString& server, int count)
    {
        // One account whose server and user match the message rows below; tests that want the
        // account gone clear the table after this call.
        accounts.setAccounts({{u"A"_s, server, u"jana"_s, u"heslo"_s, u"5"_s, true}});
        for (int n = 1; n <= count; ++n) {
            // Message n goes in row n-1 with number n and uid-n; for example, count 3 gives rows
            // 0, 1 and 2 numbered 1, 2 and 3.
            summary()->list().append(
                {u"A"_s, u"Odesílatel %1"_s.arg(n), u"Předmět %1"_s.arg(n), n, server, u"jana"_s, u"uid-%1"_s.arg(n)});
        }
    }

    void select(const QList<int>& rows)
    {
        auto* view = child<QTreeView>("ListView1");
        // Cleared first, so that the selection is exactly the given rows and not added to an
        // earlier one.
        view->clearSelection();
        for (int row : rows) {
            // The Rows flag widens each column-0 index to the whole row, as a click in the list
            // would.
            view->selectionModel()->select(view->model()->index(row, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    }

    bool buttonsEnabled(bool enabled)
    {
        // True only when Command1, Command2 and Command4 all match the given state; busy and idle
        // use it for both directions.
        return child<QPushButton>("Command1")->isEnabled() == enabled &&
               child<QPushButton>("Command2")->isEnabled() == enabled &&
               child<QPushButton>("Command4")->isEnabled() == enabled;
    }

    // Frame1 up and the three buttons off, as while a deletion runs.
    bool busy() { return !child<QFrame>("Frame1")->isHidden() && buttonsEnabled(false); }
    // Not simply the negation of busy: a mixed state, such as the frame hidden but a button still
    // disabled, counts as neither.
    bool idle() { return child<QFrame>("Frame1")->isHidden() && buttonsEnabled(true); }

    QStringList tips() const
    {
        QStringList result;
        // The tooltip text of every call the port recorded, in order, gives the sequence of labels
        // the tray showed.
        for (const RecordingTrayPort::Call& call : port.calls()) {
            result.append(call.record.szTip);
        }
        return result;
    }
};

// The tooltip of a cell of the list as it reads on screen; empty when the cell shows none.
QString tipAt(QTreeView* view, int row, int column)
{
    // The centre of the cell's rectangle in viewport coordinates, where a hovering mouse would ask
    // for a tip.
    const QPoint at = view->visualRect(view->model()->index(row, column)).center();
    QHelpEvent help(QEvent::ToolTip, at, view->viewport()->mapToGlobal(at));
    // The help event goes straight to the viewport, where the view handles tooltips, so no real
    // mouse movement or hover delay is needed.
    QCoreApplication::sendEvent(view->viewport(), &help);
    // No visible tooltip means the cell shows none, which callers compare against an empty string.
    if (!QToolTip::isVisible()) {
        return {};
    }
    QTextDocument shown;
    // The tooltip may be rich text; rendering it as HTML and reading back plain text gives the
    // characters a reader sees, so markup that was displayed literally survives and markup that
    // was interpreted does not.
    shown.setHtml(QToolTip::text());
    return shown.toPlainText();
}

} // namespace

class TestSummary : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void window();
    void controls_data();
    void controls();
    void openingSteps();
    void activation_data();
    void activation();
    void trayClickAfterBalloon();
    void trayClickRestoresMinimised();
    void grows();
    void confirmation_data();
    void confirmation();
    void busyWhileDeleting();
    void deletedRowsLeave();
    void cutCellShowsWholeText();
    void toolTipIsPlainText_data();
    void toolTipIsPlainText();
    void failureReportedAfterClose();
    void handOver_data();
    void handOver();
    void propertiesOnce();
    void propertiesOfTheRowAScreenReaderSelected();
    void closingKeepsRows();

private:
    // Holds the private desktop for the whole run: initTestCase fills it, and handOver rewrites
    // its mimeapps.list for each data row.
    QTemporaryDir m_xdg;
};

void TestSummary::initTestCase()
{
    // A private desktop for the hand-over: xdg-mime reads only these folders.
    QVERIFY(m_xdg.isValid());
    const QDir dir(m_xdg.path());
    // Pointed here once for the run; handOver relies on the script and the desktop entry written
    // below.
    testing::usePrivateDesktop(m_xdg.path());
    QVERIFY(testing::writeFile(dir.filePath(u"bin/standin.sh"_s), "#!/bin/sh\ntouch \"$(dirname \"$0\")/mark\"\n"));
    // Without the owner execute bit, the entry's Exec line could not start the script.
    QVERIFY(QFile::setPermissions(dir.filePath(u"bin/standin.sh"_s),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    // The file name standin.desktop is what handOver's mimeapps.list names as the mailto handler.
    QVERIFY(testing::writeFile(dir.filePath(u"data/applications/standin.desktop"_s),
                               "[Desktop Entry]\nType=Application\nName=Stand-in\nExec=" +
                                   dir.filePath(u"bin/standin.sh"_s).toUtf8() + " %u\n"));
}

void TestSummary::init()
{
    // Tests learn whether a box appeared from lastShown, so a record left by the previous test
    // would pass for one shown by the current test.
    MessageBox::clearLastShown();
}

void TestSummary::window()
{
    Fixture f;
    Summary* summary = f.summary();
    QCOMPARE(summary->objectName(), u"Summary"_s);
    QCOMPARE(summary->windowTitle(), u"Souhrn"_s);
    QVERIFY(!summary->parentWidget());
    QCOMPARE(summary->size(), QSize(447, 289));
    // The designed size doubles as the minimum; grows resizes to minimumSize to get back to the
    // designed layout.
    QCOMPARE(summary->minimumSize(), summary->size());
    QVERIFY(summary->windowFlags() & Qt::WindowMinimizeButtonHint);
    QVERIFY(summary->windowFlags() & Qt::WindowMaximizeButtonHint);
    // Closing destroys the window, which closingKeepsRows and failureReportedAfterClose await
    // through a QPointer.
    QVERIFY(summary->testAttribute(Qt::WA_DeleteOnClose));
    QVERIFY(!summary->windowIcon().isNull());

    auto* view = f.child<QTreeView>("ListView1");
    // Several rows can be selected at once, which the deletion of rows 0 and 2 in later tests
    // needs.
    QCOMPARE(view->selectionMode(), QAbstractItemView::ExtendedSelection);
    QCOMPARE(view->font().family(), u"Small Fonts"_s);
    QCOMPARE(view->font().pointSizeF(), 6.75);
    QStringList titles;
    QList<int> widths;
    for (int column = 0; column < view->model()->columnCount(); ++column) {
        titles.append(view->model()->headerData(column, Qt::Horizontal).toString());
        widths.append(view->columnWidth(column));
    }
    QCOMPARE(titles, (QStringList{u"Účet"_s, u"Od"_s, u"Předmět"_s, u"ID v účtu"_s}));
    QCOMPARE(widths, (QList<int>{96, 129, 129, 69}));

    auto* label4 = f.child<QLabel>("Label4");
    QCOMPARE(label4->font().family(), u"MS Sans Serif"_s);
    QCOMPARE(label4->font().pointSizeF(), 8.25);
    QVERIFY(label4->font().bold());
    QVERIFY(!f.child<QLabel>("Image1")->pixmap().isNull());
    // Frame1 starts hidden; busy and idle read the deletion state from it.
    QVERIFY(f.child<QFrame>("Frame1")->isHidden());
}

void TestSummary::controls_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QRect>("place"); // pixels, from the twips the window was drawn in

    QTest::newRow("ListView1") << u"ListView1"_s << QString() << QRect(8, 8, 433, 241);
    QTest::newRow("Frame1") << u"Frame1"_s << QString() << QRect(64, 112, 321, 57);
    QTest::newRow("Image1") << u"Image1"_s << QString() << QRect(8, 16, 32, 32);
    QTest::newRow("Label4") << u"Label4"_s << u"Mažu zprávu, čekejte prosím ..."_s << QRect(56, 24, 257, 17);
    QTest::newRow("Command4") << u"Command4"_s << u"Vla&stnosti"_s << QRect(8, 256, 97, 25);
    // Drawn 97 wide at 216; its text needs more in DejaVu Sans, so it grows to the left of its right edge.
    QTest::newRow("Command2") << u"Command2"_s << u"&Odstranit vybrané"_s << QRect(196, 256, 117, 25);
    QTest::newRow("Command1") << u"Command1"_s << u"&Vše stáhnout"_s << QRect(344, 256, 97, 25);
}

void TestSummary::controls()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(QRect, place);

    Fixture f;
    auto* control = f.summary()->findChild<QWidget*>(name);
    // A missing control fails here, by name, and not later at the geometry comparison.
    QVERIFY(control);
    QCOMPARE(control->geometry(), place);
    // Buttons always have their text checked; a label is checked only when the row gives a text,
    // so Image1 is compared by geometry alone.
    if (auto* button = qobject_cast<QPushButton*>(control)) {
        QCOMPARE(button->text(), text);
    } else if (auto* label = qobject_cast<QLabel*>(control); label && !text.isEmpty()) {
        QCOMPARE(label->text(), text);
    }
}

void TestSummary::openingSteps()
{
    // Image and window icon both start at Check, so the opening can be seen to turn the image to
    // Error while keeping the window icon.
    Fixture f;
    f.display.setWindowIcon(TrayIcon::Check);
    f.display.setImage(TrayIcon::Check);
    f.tray.setText(u"A: 2"_s);
    f.tray.setBublina1(true);
    f.tray.SetNidData();
    // Forgets the calls made during setup, so the counts below are the opening's alone.
    f.port.clear();

    // Check now reaching the list: created hidden, its opening steps run once.
    Summary* summary = f.summary();
    // ensureSummary builds the window without showing it.
    QVERIFY(!summary->isVisible());
    QVERIFY(!f.tray.stahnout());
    QCOMPARE(f.display.image(), TrayIcon::Error);
    QCOMPARE(f.display.windowIcon(), TrayIcon::Check);
    // The opening tells the tray twice, both times as Modify, and the first call still carries the
    // Check icon.
    QCOMPARE(f.port.operations(), (QList<TrayOperation>{TrayOperation::Modify, TrayOperation::Modify}));
    QCOMPARE(f.port.calls().at(0).record.hIcon, TrayIcon::Check);
    QCOMPARE(f.host.ensureSummary(), summary);
    // The second ensureSummary sent nothing more, so the opening steps ran only once.
    QCOMPARE(f.port.calls().size(), 2);

    // The program showing it runs them again and leaves the list alone.
    summary->list().append({u"A"_s, u"Od"_s, u"Věc"_s, 1, u"pop.a.cz"_s, u"jana"_s, u"u1"_s});
    // stahnout is set again so that the second run can be seen clearing it.
    f.tray.setStahnout(true);
    f.port.clear();
    f.host.showSummary();
    QVERIFY(!f.tray.stahnout());
    QCOMPARE(f.port.calls().size(), 2);
    QCOMPARE(summary->list().rowCount(), 1);
}

void TestSummary::activation_data()
{
    QTest::addColumn<bool>("fromOwnWindow");
    QTest::addColumn<bool>("runs");

    QTest::newRow("from another of the program's windows") << true << true;
    QTest::newRow("back from another program") << false << false;
}

void TestSummary::activation()
{
    QFETCH(bool, fromOwnWindow);
    QFETCH(bool, runs);

    Fixture f;
    Summary* summary = f.summary();
    // winId creates the native window, so the summary has a real window behind the activation
    // event sent below.
    summary->winId();
    QWidget properties;
    // Given a native window so that windowHandle below returns a QWindow rather than null.
    properties.winId();
    // The focus was on another window of the program, and then, perhaps, went to another program.
    f.host.focusHistory().focusMoved(reinterpret_cast<FocusHistory::WindowId>(properties.windowHandle()));
    if (!fromOwnWindow) {
        // Zero records the focus leaving for a window outside the program, so the activation below
        // counts as coming back from it.
        f.host.focusHistory().focusMoved(0);
    }
    f.tray.setStahnout(true);
    f.port.clear();

    QEvent activate(QEvent::WindowActivate);
    QCoreApplication::sendEvent(summary, &activate);
    // From the program's own window, the opening steps run again, clearing stahnout and making two
    // tray calls; from another program, neither happens.
    QCOMPARE(f.tray.stahnout(), !runs);
    QCOMPARE(f.port.calls().size(), runs ? 2 : 0);
}

void TestSummary::trayClickAfterBalloon()
{
    testing::MainWindowFixture window;
    Posterak& main = window.makeWindow();
    RecordingTrayPort& port = window.port;
    main.program().tray().setText(u"A: 2"_s);
    main.program().tray().setBublina1(true);
    main.program().tray().SetNidData();
    // The announcement leaves stahnout set, and with it set the tray click below opens the summary
    // instead of the main window.
    QVERIFY(main.program().tray().stahnout());

    main.trayActivated(QSystemTrayIcon::Trigger);
    Summary* summary = main.summaryHost().summary();
    QVERIFY(summary);
    QVERIFY(summary->isVisible());
    QVERIFY(!main.program().tray().stahnout());
    // The last tray call carries the display's window icon, not its image.
    QCOMPARE(port.calls().constLast().record.hIcon, main.program().display().windowIcon());
    // The main window's ensureSummary returns the list of the summary just opened, not a new one.
    QCOMPARE(main.ensureSummary(), &summary->list());

    // The announcement is acknowledged: the next click brings the main window back instead.
    main.hide();
    // The first click cleared stahnout, so this click shows the main window and leaves the summary
    // alone.
    main.trayActivated(QSystemTrayIcon::Trigger);
    QVERIFY(main.isVisible());
    QCOMPARE(main.summaryHost().summary(), summary);
}

void TestSummary::trayClickRestoresMinimised()
{
    testing::MainWindowFixture window;
    Posterak& main = window.makeWindow();
    Summary* summary = main.summaryHost().ensureSummary();
    summary->show();
    // Shown and then minimised, so the later click must restore an existing window rather than
    // create one.
    summary->showMinimized();
    // Minimising reaches the window system asynchronously, so the state is polled.
    QTRY_VERIFY(summary->isMinimized());

    main.program().tray().setText(u"A: 2"_s);
    main.program().tray().setBublina1(true);
    main.program().tray().SetNidData();
    // The same announcement as in trayClickAfterBalloon, this time with the summary open but
    // minimised.
    main.trayActivated(QSystemTrayIcon::Trigger);
    QTRY_VERIFY(!summary->isMinimized());
    QVERIFY(summary->isVisible());
    QCOMPARE(main.summaryHost().summary(), summary);
}

void TestSummary::grows()
{
    Fixture f;
    Summary* summary = f.summary();
    summary->show();
    // Positions are read only after the window is mapped and its layout has run.
    QVERIFY(QTest::qWaitForWindowExposed(summary));
    const auto place = [&](const char* name) { return f.child<QWidget>(name)->geometry(); };
    const QRect list = place("ListView1");
    const QRect command4 = place("Command4");
    const QRect command1 = place("Command1");

    auto* view = f.child<QTreeView>("ListView1");
    const auto widths = [view] {
        QList<int> result;
        for (int column = 0; column < view->model()->columnCount(); ++column) {
            result.append(view->columnWidth(column));
        }
        return result;
    };
    const QList<int> before = widths();

    // The list takes the whole 200 by 100; the buttons follow the bottom edge, and Command1 also
    // follows the right edge.
    summary->resize(summary->width() + 200, summary->height() + 100);
    QTRY_COMPARE(place("ListView1"), list.adjusted(0, 0, 200, 100));
    QCOMPARE(place("Command4"), command4.translated(0, 100));
    QCOMPARE(place("Command1"), command1.translated(200, 100));
    // The subjects take the room; the other columns keep their widths, and no empty band is left beside them.
    QTRY_COMPARE(widths(), (QList<int>{before[0], before[1], before[2] + 200, before[3]}));
    // The header spans exactly the viewport, neither falling short of it nor running past it.
    QCOMPARE(view->header()->length(), view->viewport()->width());
    // Columns stay where the user can widen them; a column widened takes its room from the subjects.
    QCOMPARE(view->header()->sectionResizeMode(1), QHeaderView::Interactive);
    // The 50 pixels come out of the subject column: with the designed 96, 129, 129, 69 widened to
    // 96, 129, 329, 69, Od goes to 179 and Predmet to 279.
    view->header()->resizeSection(SummaryList::Od, before[1] + 50);
    QCOMPARE(widths(), (QList<int>{before[0], before[1] + 50, before[2] + 150, before[3]}));
    // Back at its designed size, the columns no longer fit: each keeps its own width, the subject its designed one.
    summary->resize(summary->minimumSize());
    QTRY_COMPARE(place("ListView1"), list);
    // Od keeps the 179 it was widened to, and the subject drops back to 129, so the columns total
    // 473 against a 433-pixel list.
    QCOMPARE(widths(), (QList<int>{96, 179, 129, 69}));
}

void TestSummary::confirmation_data()
{
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    QTest::addColumn<bool>("deletes");

    QTest::newRow("yes") << QMessageBox::Yes << true;
    QTest::newRow("no") << QMessageBox::No << false;
}

void TestSummary::confirmation()
{
    QFETCH(QMessageBox::StandardButton, answer);
    QFETCH(bool, deletes);

    Fixture f;
    f.listMessages(u"pop.a.cz"_s, 2);
    // The account is gone by the time of the deletion, so no server is asked.
    f.accounts.setAccounts({});
    // Row 1 holds message 2, whose subject the failure report must name.
    f.select({1});

    MessageBox::setNextAnswer(answer);
    f.click("Command2");
    const std::optional<MessageBox::Shown> asked = MessageBox::lastShown();
    QVERIFY(asked);
    QCOMPARE(asked->caption, u"Smazat zprávy"_s);
    QCOMPARE(asked->text, u"Opravdu chcete vybrané zprávy smazat?"_s);
    QCOMPARE(asked->icon, QMessageBox::Question);
    QCOMPARE(asked->buttons, QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(asked->defaultButton, QMessageBox::Yes);
    // Yes starts the deletion at once, so the window is busy straight after the click; No leaves
    // it idle.
    QCOMPARE(f.busy(), deletes);

    // Forgets the confirmation, so the checks below see only a box shown afterwards.
    MessageBox::clearLastShown();
    if (deletes) {
        // The failure report that follows a Yes is answered with OK.
        MessageBox::setNextAnswer(QMessageBox::Ok);
    }
    QTRY_VERIFY(f.idle());
    if (deletes) {
        QTRY_VERIFY(MessageBox::lastShown());
        QCOMPARE(MessageBox::lastShown()->caption, u"Smazat zprávy"_s);
        QVERIFY2(MessageBox::lastShown()->text.contains(u"Předmět 2"_s), qPrintable(MessageBox::lastShown()->text));
        QVERIFY(MessageBox::lastShown()->text.contains(u"už v seznamu účtů není"_s));
    } else {
        // Gives a late box the chance to appear before its absence is checked.
        QTest::qWait(50);
        QVERIFY(!MessageBox::lastShown());
    }
    // Whatever the answer, row 1 keeps its message and its number, since no server deleted
    // anything.
    QCOMPARE(f.summary()->list().row(1).number, 2);
    QCOMPARE(f.summary()->list().row(1).subject, u"Předmět 2"_s);
}

void TestSummary::busyWhileDeleting()
{
    // A server that takes the connection and says nothing until the test lets it go.
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    Fixture f;
    // The server field is a pop3 URL carrying the listener's port, so the deletion session
    // connects to it.
    f.listMessages(u"pop3://127.0.0.1:%1"_s.arg(server.serverPort()), 3);
    // Rows 0 and 2, which are messages 1 and 3.
    f.select({0, 2});

    MessageBox::setNextAnswer(QMessageBox::Yes);
    f.click("Command2");
    QVERIFY(f.busy());
    // The arriving connection shows that the deletion has reached the server.
    QTRY_VERIFY(server.hasPendingConnections());
    QTcpSocket* client = server.nextPendingConnection();
    // The window goes on answering while the session waits.
    QTest::qWait(100);
    QVERIFY(f.busy());

    MessageBox::setNextAnswer(QMessageBox::Ok);
    // Hanging up without ever greeting makes the session fail, which ends the job and brings the
    // report.
    client->close();
    QTRY_VERIFY(f.idle());
    // The report is a Warning, unlike the Question asked before the deletion.
    QTRY_VERIFY(MessageBox::lastShown() && MessageBox::lastShown()->icon == QMessageBox::Warning);
    const QString report = MessageBox::lastShown()->text;
    QVERIFY2(report.contains(u"Předmět 1"_s) && report.contains(u"Předmět 3"_s), qPrintable(report));
    // The report names exactly the selected messages: 1 and 3 in, and 2 left out.
    QVERIFY2(!report.contains(u"Předmět 2"_s), qPrintable(report));
    // Nothing was deleted, so nothing was emptied or renumbered.
    for (int row = 0; row < 3; ++row) {
        QCOMPARE(f.summary()->list().row(row).number, row + 1);
    }
}

void TestSummary::deletedRowsLeave()
{
    Fixture f;
    f.listMessages(u"pop.a.cz"_s, 3);
    // All three rows share one account, server and user, so the key taken from row 0 also serves
    // row 1.
    const MailboxKey mailbox = MailboxKey::of(f.summary()->list().row(0));
    f.select({1});
    f.summary()->list().applyDeletion(mailbox, {1}, {2});

    auto* view = f.child<QTreeView>("ListView1");
    // The row of message 2 has left, and message 3 has moved up to row 1, now showing 2 as its
    // number.
    QCOMPARE(view->model()->rowCount(), 2);
    QCOMPARE(view->model()->index(1, SummaryList::Predmet).data().toString(), u"Předmět 3"_s);
    QCOMPARE(view->model()->index(1, SummaryList::IdVUctu).data().toString(), u"2"_s);
    // Nothing stays selected in place of the message that left.
    QVERIFY(view->selectionModel()->selectedRows().isEmpty());
}

// A cell too narrow for its text shows the whole of it in a tooltip, wrapped to a readable width.
void TestSummary::cutCellShowsWholeText()
{
    Fixture f;
    // A sender far wider than the Od column, with a space before the address where the line can
    // break.
    const QString sender = u"Šimon Čermák, oddělení zákaznické podpory a reklamací "
                           u"<reklamace@velmi-dlouha-domena-odesilatele.example.cz>"_s;
    f.summary()->list().append({u"A"_s, sender, u"Věc"_s, 1, u"pop.a.cz"_s, u"jana"_s, u"u1"_s});
    f.summary()->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.summary()));
    auto* view = f.child<QTreeView>("ListView1");

    // The tip breaks the text into two lines at the space before the address and keeps the address
    // whole.
    QCOMPARE(tipAt(view, 0, SummaryList::Od), u"Šimon Čermák, oddělení zákaznické podpory a reklamací\n"
                                              u"<reklamace@velmi-dlouha-domena-odesilatele.example.cz>"_s);
    QToolTip::hideText();
    // The old tip must be gone, or the next tipAt could read it as the new one.
    QTRY_VERIFY(!QToolTip::isVisible());
    // The subject fits its column, so no tip appears.
    QCOMPARE(tipAt(view, 0, SummaryList::Predmet), QString());
}

// A subject is text, whatever markup it seems to hold: its tooltip shows the characters, draws no picture and
// stays the size of its text.
void TestSummary::toolTipIsPlainText_data()
{
    QTest::addColumn<QString>("subject");

    // Appended to every subject so that it overflows its column and a tooltip appears at all.
    const QString tail = u" a dost dlouhý konec předmětu, aby se do sloupce nevešel"_s;
    QTest::newRow("bold") << u"<b>Faktura</b>"_s + tail;
    QTest::newRow("a large red font") << u"<font color=red size=7>POZOR</font>"_s + tail;
    QTest::newRow("a picture as large as a screen") << u"<img width=6000 height=6000>"_s + tail;
    QTest::newRow("a local picture") << u"<img src=\"file:///usr/share/icons/hicolor/48x48/apps/posterak.png\">"_s +
                                            tail;
    QTest::newRow("an entity") << u"Tom &amp; Jerry &lt;3"_s + tail;
    QTest::newRow("a table") << u"<table><tr><td>a</td><td>b</td></tr></table>"_s + tail;
}

void TestSummary::toolTipIsPlainText()
{
    QFETCH(QString, subject);

    Fixture f;
    f.summary()->list().append({u"A"_s, u"Odesílatel"_s, subject, 1, u"pop.a.cz"_s, u"jana"_s, u"u1"_s});
    f.summary()->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.summary()));
    auto* view = f.child<QTreeView>("ListView1");

    // Matches the wrap of the raw subject, tags and entities included, which holds only if the
    // tooltip shows them as characters instead of interpreting them.
    QCOMPARE(tipAt(view, 0, SummaryList::Predmet), displaytext::wrap(subject));
    QWidget* tip = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        // Qt's tooltip is a top-level label with this object name; the visible one is the tip just
        // shown.
        if (widget->objectName() == u"qtooltip_label"_s && widget->isVisible()) {
            tip = widget;
        }
    }
    QVERIFY(tip);
    // The 600 by 100 pixel limits catch a tip stretched by a large picture, font or table.
    QVERIFY2(tip->width() < 600 && tip->height() < 100, qPrintable(u"%1 x %2"_s.arg(tip->width()).arg(tip->height())));
    QToolTip::hideText();
    QTRY_VERIFY(!QToolTip::isVisible());
}

// The server greets only after the window is gone, then hangs up: the deletion fails, and the report names
// the messages though no "Souhrn" is there to show it.
void TestSummary::failureReportedAfterClose()
{
    test::FakePop3Server server;
    server.delay(300).close();
    QVERIFY(server.listen());
    Fixture f;
    f.listMessages(server.address(), 3);
    // The QPointer turns null when the window is deleted, and that is how the close is awaited.
    QPointer<Summary> summary = f.summary();
    summary->show();
    f.select({0, 2});

    MessageBox::setNextAnswer(QMessageBox::Yes);
    f.click("Command2");
    // Drops the confirmation record, so the box awaited below can only be the failure report.
    MessageBox::clearLastShown();
    summary->close();
    QTRY_VERIFY(!summary);

    MessageBox::setNextAnswer(QMessageBox::Ok);
    // Allows up to 15 seconds, since the report comes only once the session has failed.
    QTRY_VERIFY_WITH_TIMEOUT(MessageBox::lastShown(), 15000);
    const MessageBox::Shown report = *MessageBox::lastShown();
    QCOMPARE(report.caption, u"Smazat zprávy"_s);
    QCOMPARE(report.icon, QMessageBox::Warning);
    QVERIFY2(report.text.contains(u"Předmět 1"_s) && report.text.contains(u"Předmět 3"_s), qPrintable(report.text));
    QVERIFY2(!report.text.contains(u"Předmět 2"_s), qPrintable(report.text));
    // The deletion job sits under the host and so outlives the closed window; the test also waits
    // for the job to go.
    QTRY_VERIFY(f.host.findChildren<DeleteJob*>().isEmpty());
}

void TestSummary::handOver_data()
{
    QTest::addColumn<bool>("registered");

    QTest::newRow("stand-in mail client") << true;
    QTest::newRow("no mail client") << false;
}

void TestSummary::handOver()
{
    QFETCH(bool, registered);

    const QDir dir(m_xdg.path());
    // A mark left by an earlier row would satisfy the check below.
    QFile::remove(dir.filePath(u"bin/mark"_s));
    QVERIFY(testing::writeFile(dir.filePath(u"config/mimeapps.list"_s),
                               registered ? "[Default Applications]\nx-scheme-handler/mailto=standin.desktop\n"_ba
                                          : "[Default Applications]\n"_ba));
    Fixture f;
    f.listMessages(u"pop.a.cz"_s, 1);
    QPointer<Summary> summary = f.summary();
    f.port.clear();
    // Only the failing row shows a box, the missing-client warning, so only that row queues an
    // answer.
    if (!registered) {
        MessageBox::setNextAnswer(QMessageBox::Ok);
    }

    f.click("Command1");
    QCOMPARE(f.display.label(), u"STAHOVÁNÍ"_s);
    QCOMPARE(f.display.image(), TrayIcon::Download);
    QCOMPARE(f.display.windowIcon(), TrayIcon::Download);
    QTRY_COMPARE(f.display.label(), u"NEČINNÝ"_s);
    QCOMPARE(f.display.image(), TrayIcon::Error);
    QCOMPARE(f.display.windowIcon(), TrayIcon::Error);
    // Two tray calls for each state: two while downloading, then two on the return to idle.
    QCOMPARE(f.tips(), (QStringList{u"STAHOVÁNÍ"_s, u"STAHOVÁNÍ"_s, u"NEČINNÝ"_s, u"NEČINNÝ"_s}));

    if (registered) {
        QTRY_VERIFY(QFile::exists(dir.filePath(u"bin/mark"_s)));
        // A successful hand-over closes the window and empties the rows the host holds.
        QTRY_VERIFY(!summary);
        QVERIFY(!MessageBox::lastShown());
        // f.summary() builds a fresh window here because the old one is gone, and its empty list
        // shows the rows were not kept.
        QCOMPARE(f.summary()->list().rowCount(), 0);
    } else {
        QTRY_VERIFY(MessageBox::lastShown());
        QCOMPARE(MessageBox::lastShown()->text, u"Není nastaven žádný výchozí poštovní program."_s);
        QCOMPARE(MessageBox::lastShown()->icon, QMessageBox::Warning);
        // Nothing was handed over: the list stays for another try.
        QTest::qWait(50);
        QVERIFY(summary);
        QCOMPARE(summary->list().rowCount(), 1);
        // Command1 is enabled again, so the user can try once more.
        QVERIFY(f.child<QPushButton>("Command1")->isEnabled());
    }
}

void TestSummary::propertiesOnce()
{
    Fixture f;
    // Port 1 on the local host; the account is removed straight after, so the first window makes
    // no connection.
    f.listMessages(u"pop3://127.0.0.1:1"_s, 2);
    // The account is gone since the check: the window tells so instead of fetching.
    f.accounts.setAccounts({});
    auto* view = f.child<QTreeView>("ListView1");
    // Vlastnosti follows the current index, not the selection.
    view->setCurrentIndex(view->model()->index(0, 0));

    f.click("Command4");
    QPointer<Vlastnosti> properties = f.host.vlastnosti();
    QVERIFY(properties);
    QVERIFY(properties->isVisible());
    // A top-level window of its own, not a child of the summary.
    QVERIFY(!properties->parentWidget());
    auto* label4 = properties->findChild<QLabel*>(u"Label4"_s);
    // The missing account is reported in Label4 in place of a fetched header.
    QTRY_COMPARE(label4->text(), MailboxKey::notFoundText());

    // Another row and another click only bring the open window up, with its first message.
    f.accounts.setAccounts({{u"A"_s, u"pop3://127.0.0.1:1"_s, u"jana"_s, u"heslo"_s, u"5"_s, true}});
    view->setCurrentIndex(view->model()->index(1, 0));
    f.click("Command4");
    QCOMPARE(f.host.vlastnosti(), properties.data());
    // Gives a late change time to appear; Label4 still holds the first row's text.
    QTest::qWait(50);
    QCOMPARE(label4->text(), MailboxKey::notFoundText());

    properties->close();
    QTRY_VERIFY(!properties);
    f.click("Command4");
    QVERIFY(f.host.vlastnosti());
    // Label4 must come to read something other than this text, which shows that the new window
    // acted on row 1, whose account exists again.
    QTRY_VERIFY(f.host.vlastnosti()->findChild<QLabel*>(u"Label4"_s)->text() != u"Příjímám hlavičku zprávy"_s);
}

// A screen reader selects a row through the list's table and leaves the current row where it was: Vlastnosti
// opens the row it selected. Row 0's account checks on a server that refuses; row 1's account is gone, which the
// window says at once.
void TestSummary::propertiesOfTheRowAScreenReaderSelected()
{
    Fixture f;
    f.listMessages(u"pop3://127.0.0.1:1"_s, 1);
    // Account Zrušený is missing from the table, so a properties window on this row reports that
    // at once.
    f.summary()->list().append({u"Zrušený"_s, u"Odesílatel"_s, u"Předmět"_s, 1, u"pop.b.cz"_s, u"petr"_s, u"u1"_s});
    f.summary()->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.summary()));
    auto* view = f.child<QTreeView>("ListView1");
    view->setCurrentIndex(view->model()->index(0, 0));
    // Row 0 is current and nothing is selected, so only the accessibility call below can move
    // them.
    view->clearSelection();

    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(view);
    QVERIFY(list && list->tableInterface());
    // selectRow through the table interface both selects row 1 and makes it current.
    QVERIFY(list->tableInterface()->selectRow(1));
    QCOMPARE(view->currentIndex().row(), 1);

    f.click("Command4");
    QVERIFY(f.host.vlastnosti());
    // The missing-account text proves that Vlastnosti opened row 1, not row 0, whose server would
    // have been tried.
    QTRY_COMPARE(f.host.vlastnosti()->findChild<QLabel*>(u"Label4"_s)->text(),
                 u"Účet zprávy už v seznamu účtů není (byl přejmenován, změněn nebo odstraněn)."_s);
}

// The window goes when closed; the last check now's rows stay, and "Souhrn" opens again with them.
void TestSummary::closingKeepsRows()
{
    Fixture f;
    f.listMessages(u"pop.a.cz"_s, 2);
    QPointer<Summary> summary = f.summary();
    summary->show();
    summary->close();
    QTRY_VERIFY(!summary);
    // The host has forgotten the destroyed window but still holds the two rows.
    QVERIFY(!f.host.summary());
    QVERIFY(f.host.holdsMessages());
    // showSummary creates a new window filled from the held rows.
    f.host.showSummary();
    QVERIFY(f.host.summary()->isVisible());
    QCOMPARE(f.host.summary()->list().rowCount(), 2);
    QCOMPARE(f.host.summary()->list().row(1).subject, u"Předmět 2"_s);
}

} // namespace posterak

QTEST_MAIN(posterak::TestSummary)
#include "tst_summary.moc"
