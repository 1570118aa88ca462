/*
 * Tests the Ucty accounts editor, opened from the main window's "mnu_define" action, by finding
 * its widgets by object name, typing into them and clicking buttons. Fixture writes STORED to
 * ucty.dat, starts the main window and keeps a guarded pointer to the editor. Each test then
 * compares the editor's AccountTable, the window height (SHORT_HEIGHT while the edit frame is
 * shut, TALL_HEIGHT while it is open), the box MessageBox recorded, and after OK or Storno the
 * file and the main window's table. An answer is queued with setNextAnswer before the click that
 * shows a box, and processDeletes must run before a test checks that a closed editor is gone.
 */
#include "EnglishTexts.h"
#include "MainWindowFixture.h"
#include "ResultCheck.h"
#include "ScriptedKeyring.h"
#include "TestFiles.h"
#include "base/accounts/AccountFile.h"
#include "base/auth/CredentialsProvider.h"
#include "base/auth/OAuthProvider.h"
#include "base/settings/IniSettings.h"
#include "gui/common/MessageBox.h"
#include "gui/editor/Ucty.h"
#include "gui/main/Posterak.h"

#include <QAccessible>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <memory>

using namespace Qt::StringLiterals;

namespace posterak {

using testing::readFile;
using testing::ScriptedKeyring;

namespace {

// Status every row of the editor's copy shows, both for stored rows and for rows added in the
// frame.
const QString LOCKED = u"Nepřístupné"_s;
// Status every row of the main window's table has after a reload; the fixture writes "Kontrola"
// into row 0 so that finding IDLE there proves the table was reloaded.
const QString IDLE = u"Nečinný"_s;
// Client heights in pixels: the window as drawn, and grown to show the edit frame (with its rows for the login
// method, "Certifikát serveru…", the login method's hint and the sign-in's address).
constexpr int SHORT_HEIGHT = 202;
// Worked from the frame's place: Frame1 at y 208 with height 149 ends at 357, and ten pixels below
// it give 367; at 202 the frame's top lies below the client area.
constexpr int TALL_HEIGHT = 367;

// Field order is name, server, user, password, interval, active, as fill() writes them. The
// servers come as a bare host, with a scheme and with a port, and row 1 is the only inactive one,
// which edit() relies on.
const QList<Account> STORED{
    {u"Práce"_s, u"pop3.firma.cz"_s, u"jana"_s, u"heslo-1"_s, u"5"_s, true},
    {u"Doma"_s, u"pop3s://mail.doma.cz"_s, u"jan"_s, u"heslo-2"_s, u"15"_s, false},
    {u"Škola"_s, u"pop3.skola.cz:1110"_s, u"student"_s, u"heslo-3"_s, u"30"_s, true},
};

// The main window started on the stored accounts, and its editor.
struct Fixture : testing::MainWindowFixture
{
    // A QPointer, so an editor closed and deleted reads as null; tests check that only after
    // processDeletes or inside QTRY_VERIFY.
    QPointer<Ucty> ucty;

    // An empty list writes no file, so the main window starts without ucty.dat.
    explicit Fixture(const QList<Account>& accounts = STORED)
    {
        if (!accounts.isEmpty()) {
            QVERIFY_OK(AccountFile::write(accountsPath(), accounts));
        }
        // Runs after the file is written, so the main window starts on those accounts.
        start();
        // Marks the main window's table, so that a reload shows.
        window->program().accounts().setStatus(0, u"Kontrola"_s);
    }

    // The file sits in the fixture's data folder; keyring and save tests read it byte for byte.
    QString accountsPath() const { return dataFile(u"ucty.dat"_s); }

    Ucty* open()
    {
        // Goes through the main window's menu action, so a second call while the editor is open
        // yields the same editor (see oneEditorFreshAtEveryOpening); the pointer is stored for the
        // helpers below.
        ucty = opened<Ucty>("mnu_define");
        return ucty;
    }

    // Looks only among the editor's children, so open() must have run; a wrong name gives null.
    template <typename T> T* in(const char* name) const { return ucty->findChild<T*>(QLatin1StringView(name)); }
    void click(const char* button) const { in<QPushButton>(button)->click(); }
    // The editor's own copy, which changes only the main window's table when OK saves it.
    AccountTable& table() const { return ucty->editor().table(); }

    void select(int row) const
    {
        auto* list = in<QTreeView>("ListView1");
        // Setting the current index in column Nazev selects the row, which is what enables
        // Command4 and Command5.
        list->setCurrentIndex(list->model()->index(row, AccountTable::Nazev));
    }

    // Writes each field of an Account into its control in the same order fields() reads them back.
    void fill(const Account& account) const
    {
        in<QLineEdit>("Text1")->setText(account.name);
        in<QLineEdit>("Text2")->setText(account.server);
        in<QLineEdit>("Text3")->setText(account.user);
        in<QLineEdit>("Text4")->setText(account.password);
        // Combo1 is editable, so a value not in its list, such as "7" or "32768", lands as typed
        // text.
        in<QComboBox>("Combo1")->setCurrentText(account.interval);
        in<QCheckBox>("Check1")->setChecked(account.active);
    }

    // Gives the fields as an Account so a test can compare them with one QCOMPARE.
    Account fields() const
    {
        return {in<QLineEdit>("Text1")->text(),         in<QLineEdit>("Text2")->text(),
                in<QLineEdit>("Text3")->text(),         in<QLineEdit>("Text4")->text(),
                in<QComboBox>("Combo1")->currentText(), in<QCheckBox>("Check1")->isChecked()};
    }

    // Statuses of the main window's table, not the editor's; tests compare them before and after
    // closing to see whether a reload happened.
    QStringList mainStatuses() const
    {
        QStringList statuses;
        for (int row = 0; row < window->program().accounts().rowCount(); ++row) {
            statuses.append(window->program().accounts().status(row));
        }
        return statuses;
    }
};

// A closed editor is removed with a deferred delete, which the event loop would deliver later;
// sending the posted DeferredDelete events for every receiver now makes the QPointer null before
// the test checks it.
void processDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

// Slots fall into three groups: the window's look, the behaviour of the list and the edit frame,
// and what OK, Storno and the close box leave in the file and the main window.
class TestUcty : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void window();
    void controls_data();
    void controls();
    void designValues();
    void focusOrder();
    void textBoxSelectsAllOnFocus();

    void add_data();
    void add();
    void edit();
    void addAndEditTogether();
    void enterKey_data();
    void enterKey();
    void remove_data();
    void remove();
    void editAndRemoveNeedSelectedRow();
    void intervalChecked_data();
    void intervalChecked();
    void editStepWithoutSelectedRow_data();
    void editStepWithoutSelectedRow();
    void unstorableFieldRefused_data();
    void unstorableFieldRefused();
    void loginRow();
    void loginMethodsStandWhole_data();
    void loginMethodsStandWhole();
    void accessibleNames_data();
    void accessibleNames();
    void keyringMoveWaitsForOk();
    void signInWaitsForTheBrowser();

    void okSavesAndReloads();
    void okWithoutChangesWritesSameAccounts();
    void closingSavesNothing_data();
    void closingSavesNothing();
    void fieldsNotAppliedAreNotSaved();
    void failedSaveKeepsEditorOpen();
    void damagedFileKeptAside();
    void oneEditorFreshAtEveryOpening();
};

void TestUcty::init()
{
    // Each test starts with no recorded box, so lastShown() reflects only boxes its own clicks
    // caused.
    MessageBox::clearLastShown();
}

void TestUcty::cleanup()
{
    // A box a test expected but never got would otherwise answer the next test's box.
    MessageBox::setNextAnswer(QMessageBox::NoButton);
    MessageBox::show(nullptr, QMessageBox::NoIcon, {}, {});
}

void TestUcty::window()
{
    Fixture f;
    Ucty* ucty = f.open();
    QVERIFY(ucty);
    QCOMPARE(ucty->objectName(), u"Ucty"_s);
    QCOMPARE(ucty->windowTitle(), u"Účty"_s);
    // Parented to the main window but not modal, so the main window stays usable while it is open.
    QCOMPARE(ucty->parentWidget(), f.window.get());
    QVERIFY(ucty->isVisible());
    QVERIFY(!ucty->isModal());
    QVERIFY(!ucty->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!ucty->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    QCOMPARE(ucty->size(), QSize(481, SHORT_HEIGHT));
    // Equal minimum and maximum sizes keep the user from resizing it; only the code changes the
    // height when the frame opens.
    QCOMPARE(ucty->minimumSize(), ucty->maximumSize());

    auto* list = f.in<QTreeView>("ListView1");
    QCOMPARE(list->font().family(), u"Small Fonts"_s);
    QCOMPARE(list->font().pointSizeF(), 6.75);
    // The list has the keyboard at opening, not the first text box.
    QCOMPARE(ucty->focusWidget(), list);
    const QStringList headers{u"Název"_s, u"Účet"_s, u"Uživ."_s, u"Status"_s, u"Prodleva"_s};
    for (int column = 0; column < headers.size(); ++column) {
        QCOMPARE(list->model()->headerData(column, Qt::Horizontal).toString(), headers.at(column));
    }

    // The accounts as stored, passwords included, each marked as the editor's copy.
    QCOMPARE(f.table().accounts(), STORED);
    for (int row = 0; row < STORED.size(); ++row) {
        // Every row of the copy is marked LOCKED, whatever its status in the main window.
        QCOMPARE(list->model()->index(row, AccountTable::Status).data().toString(), LOCKED);
        // The active flag is shown as the check box in column Nazev.
        QCOMPARE(list->model()->index(row, AccountTable::Nazev).data(Qt::CheckStateRole).toInt(),
                 STORED.at(row).active ? Qt::Checked : Qt::Unchecked);
    }
}

void TestUcty::controls_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    // Frame children are placed within Frame1: Combo2 at (56, 66) sits at (64, 274) in the window,
    // since Frame1 starts at (8, 208).
    QTest::addColumn<QRect>("place"); // pixels, within its parent

    QTest::newRow("ListView1") << u"ListView1"_s << QString() << QRect(0, 0, 481, 153);
    QTest::newRow("Command3") << u"Command3"_s << u"Přidat účet"_s << QRect(8, 168, 89, 25);
    QTest::newRow("Command4") << u"Command4"_s << u"Editovat účet"_s << QRect(104, 168, 89, 25);
    QTest::newRow("Command5") << u"Command5"_s << u"Zrušit účet"_s << QRect(200, 168, 89, 25);
    QTest::newRow("Command1") << u"Command1"_s << u"OK"_s << QRect(360, 168, 49, 25);
    QTest::newRow("Command2") << u"Command2"_s << u"Storno"_s << QRect(416, 168, 57, 25);
    // Below the fields, the login method beside "Certifikát serveru…", the login method's hint and the
    // sign-in's address. The login method's box is as wide as "Heslo v klíčence" needs, and the buttons after it
    // make way.
    QTest::newRow("Frame1") << u"Frame1"_s << QString() << QRect(8, 208, 465, 149);
    QTest::newRow("Combo2") << u"Combo2"_s << u"Heslo"_s << QRect(56, 66, 126, 21);
    // The row leaves gaps: Combo2 spans x 56 to 181, Command7 starts at 189 and ends at 261, and
    // Certificate starts at 269 and ends at 405, inside the frame's 465 pixels.
    QTest::newRow("Command7") << u"Command7"_s << u"Přihlásit…"_s << QRect(189, 66, 73, 21);
    QTest::newRow("Label7") << u"Label7"_s << QString() << QRect(8, 92, 449, 27);
    QTest::newRow("Address") << u"Address"_s << QString() << QRect(8, 120, 449, 19);
    QTest::newRow("Label1") << u"Label1"_s << u"Název"_s << QRect(8, 16, 45, 17);
    QTest::newRow("Text1") << u"Text1"_s << QString() << QRect(56, 14, 105, 19);
    QTest::newRow("Label2") << u"Label2"_s << u"POP3 server"_s << QRect(184, 16, 69, 17);
    // The server box starts with "pop3." as its design value, which add() and
    // oneEditorFreshAtEveryOpening expect back after reset.
    QTest::newRow("Text2") << u"Text2"_s << u"pop3."_s << QRect(256, 14, 137, 19);
    QTest::newRow("Label3") << u"Label3"_s << u"Uživatel"_s << QRect(8, 42, 45, 17);
    QTest::newRow("Text3") << u"Text3"_s << QString() << QRect(56, 40, 73, 19);
    QTest::newRow("Label4") << u"Label4"_s << u"Heslo"_s << QRect(144, 42, 37, 17);
    QTest::newRow("Text4") << u"Text4"_s << QString() << QRect(184, 40, 65, 19);
    QTest::newRow("Label5") << u"Label5"_s << u"Prodleva"_s << QRect(264, 42, 53, 17);
    // "5" is the interval the frame resets to.
    QTest::newRow("Combo1") << u"Combo1"_s << u"5"_s << QRect(320, 40, 41, 21);
    QTest::newRow("Check1") << u"Check1"_s << u"Aktivní"_s << QRect(368, 42, 57, 17);
    QTest::newRow("Command6") << u"Command6"_s << u"OK"_s << QRect(424, 40, 33, 17);
    QTest::newRow("Certificate") << u"Certificate"_s << u"Certifikát serveru…"_s << QRect(269, 66, 137, 19);
}

void TestUcty::controls()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(QRect, place);

    Fixture f;
    f.open();
    // Looked up among all children by object name, so a control inside Frame1 is found too.
    auto* control = f.ucty->findChild<QWidget*>(name);
    QVERIFY(control);
    QCOMPARE(control->geometry(), place);
    // Labels are tried first; QAbstractButton then takes both push buttons and Check1, whose text
    // is "Aktivní". The list and the frame match none of the casts and only have their geometry
    // checked.
    if (auto* label = qobject_cast<QLabel*>(control)) {
        QCOMPARE(label->text(), text);
    } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        QCOMPARE(button->text(), text);
        // Only push buttons are checked for being default; for Check1 the first half of the
        // condition already holds.
        QVERIFY(!qobject_cast<QPushButton*>(control) || !qobject_cast<QPushButton*>(control)->isDefault());
    } else if (auto* line = qobject_cast<QLineEdit*>(control)) {
        QCOMPARE(line->text(), text);
    } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
        QCOMPARE(combo->currentText(), text);
    }
}

void TestUcty::designValues()
{
    Fixture f;
    f.open();
    // The frame lies below the client area until the window grows.
    QVERIFY(f.in<QFrame>("Frame1")->geometry().top() >= f.ucty->height());
    QVERIFY(!f.in<QFrame>("Frame1")->isHidden());
    // Aktivní starts checked, and add() shows that adding keeps whatever state it has.
    QVERIFY(f.in<QCheckBox>("Check1")->isChecked());

    auto* text4 = f.in<QLineEdit>("Text4");
    QCOMPARE(text4->echoMode(), QLineEdit::Password);
    text4->setText(u"tajné"_s);
    // One X per character: "tajné" has five characters, accented one included, and shows as five
    // X.
    QCOMPARE(text4->displayText(), u"XXXXX"_s);

    auto* combo = f.in<QComboBox>("Combo1");
    // Editable so an interval outside the list can be typed; intervalChecked decides which typed
    // values pass.
    QVERIFY(combo->isEditable());
    QStringList items;
    for (int i = 0; i < combo->count(); ++i) {
        items.append(combo->itemText(i));
    }
    // Twelve items; enterKey checks that the count stays twelve after Enter.
    QCOMPARE(items, (QStringList{u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s, u"10"_s, u"15"_s, u"20"_s, u"25"_s, u"30"_s,
                                 u"45"_s, u"60"_s}));
}

void TestUcty::focusOrder()
{
    Fixture f;
    f.open();
    const QStringList expected{u"ListView1"_s, u"Command1"_s, u"Command2"_s, u"Command3"_s, u"Command4"_s,
                               u"Command5"_s,  u"Text1"_s,    u"Text2"_s,    u"Text3"_s,    u"Text4"_s,
                               u"Combo1"_s,    u"Check1"_s,   u"Command6"_s, u"Combo2"_s,   u"Command7"_s};
    QStringList order;
    // Walks the focus chain once round from the list back to it, noting each expected name at its
    // first visit; labels, the frame and unnamed inner widgets are skipped.
    QWidget* widget = f.in<QWidget>("ListView1");
    do {
        if (expected.contains(widget->objectName()) && !order.contains(widget->objectName())) {
            order.append(widget->objectName());
        }
        widget = widget->nextInFocusChain();
    } while (widget != f.in<QWidget>("ListView1"));
    QCOMPARE(order, expected);
}

void TestUcty::textBoxSelectsAllOnFocus()
{
    Fixture f;
    f.open();
    // The window must be active for setFocus to give a widget focus and run its focus-in handling.
    f.ucty->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(f.ucty));
    for (const char* name : {"Text1", "Text2", "Text3", "Text4"}) {
        auto* box = f.in<QLineEdit>(name);
        box->setText(u"obsah pole"_s);
        // A cursor in the middle and focus moved to the list first make the selection come from
        // the focus-in itself, not from earlier state.
        box->setCursorPosition(3);
        f.in<QWidget>("ListView1")->setFocus();
        box->setFocus(Qt::MouseFocusReason);
        QVERIFY2(box->hasFocus(), name);
        QCOMPARE(box->selectionStart(), 0);
        // "obsah pole" is ten characters, so the whole text is selected.
        QCOMPARE(box->selectionLength(), 10);
        // Selected from the end back, so a text longer than the box shows its beginning.
        QCOMPARE(box->cursorPosition(), 0);
    }
}

void TestUcty::add_data()
{
    QTest::addColumn<bool>("check1");
    QTest::newRow("Check1 checked") << true;
    QTest::newRow("Check1 cleared") << false;
}

void TestUcty::add()
{
    QFETCH(bool, check1);

    Fixture f;
    f.open();
    // The leftover values show that Command3 clears the fields: all but Aktivní go back to design
    // values.
    f.fill({u"zbytek"_s, u"zbytek"_s, u"zbytek"_s, u"zbytek"_s, u"45"_s, check1});
    f.click("Command3");

    // Worked: name, user and password empty, server "pop3.", interval "5", and Aktivní unchanged
    // at check1.
    QCOMPARE(f.fields(), (Account{QString(), u"pop3."_s, QString(), QString(), u"5"_s, check1}));
    QCOMPARE(f.ucty->height(), TALL_HEIGHT);
    // pridat() is true while an add waits for the frame's OK and false once it is applied.
    QVERIFY(f.ucty->editor().pridat());

    const Account added{u"Nový"_s, u"pop3://nový.cz"_s, u"eva"_s, u"heslo-4"_s, u"10"_s, check1};
    f.fill(added);
    f.click("Command6");

    QCOMPARE(f.ucty->height(), SHORT_HEIGHT);
    QVERIFY(!f.ucty->editor().pridat());
    QCOMPARE(f.table().rowCount(), 4);
    QCOMPARE(f.table().account(3), added);
    // A newly added row is marked as the editor's copy like the stored ones.
    QCOMPARE(f.table().status(3), LOCKED);
    const QModelIndex row = f.table().index(3, 0);
    // A new row's tooltips carry the values it was added with.
    QCOMPARE(row.siblingAtColumn(AccountTable::Ucet).data(Qt::ToolTipRole).toString(), added.server);
    QCOMPARE(row.siblingAtColumn(AccountTable::Uziv).data(Qt::ToolTipRole).toString(), added.user);
    QCOMPARE(row.siblingAtColumn(AccountTable::Status).data(Qt::ToolTipRole).toString(), LOCKED);
    QCOMPARE(row.siblingAtColumn(AccountTable::Prodleva).data(Qt::ToolTipRole).toString(), added.interval);
    // The fields keep what was applied.
    QCOMPARE(f.fields(), added);
}

void TestUcty::edit()
{
    Fixture f;
    f.open();
    // Aktivní is set checked first, so the edit must overwrite it with the row's false.
    f.in<QCheckBox>("Check1")->setChecked(true);
    f.select(1);
    f.click("Command4");

    // The fields show the row, "Aktivní" included, from their beginnings: confirmed unchanged, they change
    // nothing, and the inactive account stays inactive.
    QVERIFY(!STORED.at(1).active);
    QCOMPARE(f.fields(), STORED.at(1));
    QCOMPARE(f.ucty->height(), TALL_HEIGHT);
    for (const char* name : {"Text1", "Text2", "Text3", "Text4"}) {
        // Cursor at 0 in each box, so a long text shows its beginning.
        QCOMPARE(f.in<QLineEdit>(name)->cursorPosition(), 0);
    }
    f.click("Command6");
    // Confirming the unchanged fields leaves row 1 equal to its stored form, inactive included.
    QCOMPARE(f.table().account(1), STORED.at(1));
    // Row 1 is still selected, so the second edit targets it again.
    f.click("Command4");

    // An interval "7" not in Combo1's list is accepted.
    const Account changed{u"Chata"_s, u"pop3.chata.cz"_s, u"janek"_s, u"nové heslo"_s, u"7"_s, true};
    f.fill(changed);
    f.click("Command6");

    QCOMPARE(f.ucty->height(), SHORT_HEIGHT);
    QCOMPARE(f.table().account(1), changed);
    // The account became active as the user asked, and its cells keep the tooltips they were read with.
    const QModelIndex row = f.table().index(1, 0);
    QCOMPARE(row.data(Qt::CheckStateRole).toInt(), Qt::Checked);
    QCOMPARE(row.siblingAtColumn(AccountTable::Ucet).data().toString(), changed.server);
    QCOMPARE(row.siblingAtColumn(AccountTable::Ucet).data(Qt::ToolTipRole).toString(), STORED.at(1).server);
    QCOMPARE(row.siblingAtColumn(AccountTable::Uziv).data(Qt::ToolTipRole).toString(), STORED.at(1).user);
    QCOMPARE(row.siblingAtColumn(AccountTable::Prodleva).data(Qt::ToolTipRole).toString(), STORED.at(1).interval);
    // Rows 0 and 2 are untouched by editing row 1.
    QCOMPARE(f.table().account(0), STORED.at(0));
    QCOMPARE(f.table().account(2), STORED.at(2));
}

// The two modes are independent: OK in the frame adds a row and then writes the same fields into the
// selected one.
void TestUcty::addAndEditTogether()
{
    Fixture f;
    f.open();
    f.select(0);
    f.click("Command4");
    // Command3 after Command4 does not end the edit; both modes are pending at once.
    f.click("Command3");
    QVERIFY(f.ucty->editor().edit());
    QVERIFY(f.ucty->editor().pridat());

    const Account typed{u"Obojí"_s, u"pop3.obe.cz"_s, u"oba"_s, u"h"_s, u"20"_s, false};
    f.fill(typed);
    f.click("Command6");

    // Worked: row 0 is overwritten with typed and typed is appended as row 3, giving four rows.
    QCOMPARE(f.table().accounts(), (QList<Account>{typed, STORED.at(1), STORED.at(2), typed}));
    QVERIFY(!f.ucty->editor().edit());
    QVERIFY(!f.ucty->editor().pridat());
}

void TestUcty::enterKey_data()
{
    // Enter applies in the four text boxes and does nothing in the interval box.
    QTest::addColumn<QString>("box");
    QTest::addColumn<bool>("applies");

    QTest::newRow("Text1") << u"Text1"_s << true;
    QTest::newRow("Text2") << u"Text2"_s << true;
    QTest::newRow("Text3") << u"Text3"_s << true;
    QTest::newRow("Text4") << u"Text4"_s << true;
    QTest::newRow("Combo1") << u"Combo1"_s << false;
}

void TestUcty::enterKey()
{
    QFETCH(QString, box);
    QFETCH(bool, applies);

    Fixture f;
    f.open();
    f.click("Command3");
    f.fill({u"Nový"_s, u"pop3.novy.cz"_s, u"eva"_s, u"h"_s, u"12"_s, true});
    QWidget* target = f.ucty->findChild<QWidget*>(box);
    if (auto* combo = qobject_cast<QComboBox*>(target)) {
        // Keys typed into an editable combo box go to its line edit, so Return is sent there.
        target = combo->lineEdit();
    }
    QTest::keyClick(target, Qt::Key_Return);

    // Applied means four rows, the short window and no add pending; otherwise three rows, the tall
    // window and the add still waiting.
    QCOMPARE(f.table().rowCount(), applies ? 4 : 3);
    QCOMPARE(f.ucty->height(), applies ? SHORT_HEIGHT : TALL_HEIGHT);
    QCOMPARE(f.ucty->editor().pridat(), !applies);
    // Enter in the combo box does not add the typed interval to its list either.
    QCOMPARE(f.in<QComboBox>("Combo1")->count(), 12);
}

void TestUcty::remove_data()
{
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    QTest::addColumn<QList<Account>>("left");

    // "yes" removes row 1 ("Doma"), leaving rows 0 and 2; "no" leaves all three.
    QTest::newRow("yes") << QMessageBox::Yes << QList<Account>{STORED.at(0), STORED.at(2)};
    QTest::newRow("no") << QMessageBox::No << STORED;
}

void TestUcty::remove()
{
    QFETCH(QMessageBox::StandardButton, answer);
    QFETCH(QList<Account>, left);

    Fixture f;
    f.open();
    f.select(1);
    // Queued before the click, since the confirmation box is shown during it.
    MessageBox::setNextAnswer(answer);
    f.click("Command5");

    const std::optional<MessageBox::Shown> shown = MessageBox::lastShown();
    QVERIFY(shown);
    // The question names the selected row's name.
    QCOMPARE(shown->text, u"Opravdu chcete zrušit účet 'Doma'?"_s);
    QCOMPARE(shown->caption, u"Zrušení účtu"_s);
    QCOMPARE(shown->icon, QMessageBox::Question);
    QCOMPARE(shown->buttons, QMessageBox::Yes | QMessageBox::No);
    // Every remaining row keeps its own password.
    QCOMPARE(f.table().accounts(), left);
    // The file changes only with OK.
    QCOMPARE(AccountFile::read(f.accountsPath()).accounts, STORED);
}

void TestUcty::editAndRemoveNeedSelectedRow()
{
    Fixture f;
    f.open();
    auto* command4 = f.in<QPushButton>("Command4");
    auto* command5 = f.in<QPushButton>("Command5");
    // Both off at opening even though the list has focus, since no row is selected.
    QVERIFY(!command4->isEnabled());
    QVERIFY(!command5->isEnabled());

    f.select(2);
    QVERIFY(command4->isEnabled());
    QVERIFY(command5->isEnabled());

    f.in<QTreeView>("ListView1")->clearSelection();
    QVERIFY(!command4->isEnabled());
    QVERIFY(!command5->isEnabled());

    // Removing rows until none is left: the buttons follow whether a row is still selected.
    for (int left = 2; left >= 0; --left) {
        // Row 0 exists in every pass: rows go 3 to 2 to 1 to 0.
        f.select(0);
        MessageBox::setNextAnswer(QMessageBox::Yes);
        f.click("Command5");
        QCOMPARE(f.table().rowCount(), left);
        // Whether a row stays selected after a removal is left to the view, so the expectation is
        // read from its selection model.
        const bool selected = !f.in<QTreeView>("ListView1")->selectionModel()->selectedRows().isEmpty();
        QCOMPARE(command4->isEnabled(), selected);
        QCOMPARE(command5->isEnabled(), selected);
    }
    QVERIFY(!command4->isEnabled());
    QVERIFY(!command5->isEnabled());

    // Neither does anything without a row, even when clicked another way.
    MessageBox::clearLastShown();
    QMetaObject::invokeMethod(command5, &QPushButton::click);
    QMetaObject::invokeMethod(command4, &QPushButton::click);
    // No confirmation box, no edit mode and the window still short.
    QVERIFY(!MessageBox::lastShown());
    QVERIFY(!f.ucty->editor().edit());
    QCOMPARE(f.ucty->height(), SHORT_HEIGHT);
}

void TestUcty::unstorableFieldRefused_data()
{
    QTest::addColumn<bool>("editing");
    QTest::addColumn<QString>("name");
    // Each case has a character the editor refuses and names the field it sits in ("server" or
    // "název") in its warning.
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("field");

    QTest::newRow("adding, server in Japanese") << false << u"Nový"_s << u"pop3.例え.jp"_s << u"server"_s;
    QTest::newRow("adding, name with an emoji") << false << u"Pošta \U0001F4E7"_s << u"pop3.novy.cz"_s << u"název"_s;
    QTest::newRow("editing, server in Japanese") << true << u"Nový"_s << u"pop3.例え.jp"_s << u"server"_s;
}

// Refused when the frame's OK would take it into the list, where the user can still correct it, not only when
// the list is saved.
void TestUcty::unstorableFieldRefused()
{
    QFETCH(bool, editing);
    QFETCH(QString, name);
    QFETCH(QString, server);
    QFETCH(QString, field);

    Fixture f;
    f.open();
    f.select(0);
    // Row 0 is selected first, so the editing case has a row to write to.
    f.click(editing ? "Command4" : "Command3");
    f.fill({name, server, u"eva"_s, u"h"_s, u"5"_s, true});
    MessageBox::setNextAnswer(QMessageBox::Ok);
    f.click("Command6");

    const std::optional<MessageBox::Shown> shown = MessageBox::lastShown();
    QVERIFY(shown);
    QCOMPARE(shown->icon, QMessageBox::Warning);
    // The warning names the field, so the user knows which one to correct.
    QVERIFY2(shown->text.contains(field), qPrintable(shown->text));
    QCOMPARE(f.table().accounts(), STORED);
    // Nothing applied: the frame stays open, its mode pending, and the server box keeps the
    // refused text.
    QCOMPARE(f.ucty->height(), TALL_HEIGHT);
    QCOMPARE(editing ? f.ucty->editor().edit() : f.ucty->editor().pridat(), true);
    QCOMPARE(f.in<QLineEdit>("Text2")->text(), server);
}

void TestUcty::intervalChecked_data()
{
    QTest::addColumn<QString>("interval");
    QTest::addColumn<bool>("accepted");

    // Accepted values are whole minutes from 1 to 32767, with leading zeros and surrounding blanks
    // allowed.
    QTest::newRow("listed 1") << u"1"_s << true;
    QTest::newRow("listed 60") << u"60"_s << true;
    QTest::newRow("typed 7") << u"7"_s << true;
    QTest::newRow("largest 32767") << u"32767"_s << true;
    QTest::newRow("leading zero") << u"05"_s << true;
    QTest::newRow("blanks around") << u" 12 "_s << true;
    QTest::newRow("zero") << u"0"_s << false;
    // One past the largest signed 16-bit value, and refused.
    QTest::newRow("past 16 bits") << u"32768"_s << false;
    QTest::newRow("negative") << u"-5"_s << false;
    QTest::newRow("fraction") << u"1.5"_s << false;
    QTest::newRow("word") << u"pět"_s << false;
    QTest::newRow("empty") << QString() << false;
    // Far past any integer width, and refused.
    QTest::newRow("huge") << u"99999999999999999999"_s << false;
}

void TestUcty::intervalChecked()
{
    QFETCH(QString, interval);
    QFETCH(bool, accepted);

    Fixture f;
    f.open();
    f.click("Command3");
    f.fill({u"Nový"_s, u"pop3.novy.cz"_s, u"eva"_s, u"h"_s, interval, true});
    // An answer is queued only when a warning box is expected.
    if (!accepted) {
        MessageBox::setNextAnswer(QMessageBox::Ok);
    }
    f.click("Command6");

    if (accepted) {
        QVERIFY(!MessageBox::lastShown());
        QCOMPARE(f.table().rowCount(), 4);
        // Stored exactly as typed: "05" stays "05" and " 12 " keeps its blanks.
        QCOMPARE(f.table().account(3).interval, interval);
        return;
    }
    const std::optional<MessageBox::Shown> shown = MessageBox::lastShown();
    QVERIFY(shown);
    QCOMPARE(shown->icon, QMessageBox::Warning);
    QCOMPARE(shown->text, u"Prodleva musí být celé číslo minut od 1 do 32767."_s);
    // Nothing applied: the frame stays open with the fields for correction, the mode still pending.
    QCOMPARE(f.table().accounts(), STORED);
    QCOMPARE(f.ucty->height(), TALL_HEIGHT);
    QVERIFY(f.ucty->editor().pridat());
    QCOMPARE(f.in<QComboBox>("Combo1")->currentText(), interval);
}

// An edit whose row is no longer selected says so, in the language of the texts, and keeps the fields.
void TestUcty::editStepWithoutSelectedRow_data()
{
    QTest::addColumn<bool>("english");
    QTest::addColumn<QString>("text");

    QTest::newRow("Czech") << false << u"Vyberte v seznamu účet, do kterého se mají změny zapsat."_s;
    QTest::newRow("English") << true << u"Select the account in the list that the changes should go to."_s;
}

void TestUcty::editStepWithoutSelectedRow()
{
    QFETCH(bool, english);
    QFETCH(QString, text);

    // Created before the fixture and alive for the whole test; loaded() is checked so a failed
    // load shows up here and not as a text mismatch.
    const posterak::testing::EnglishTexts texts(english);
    QVERIFY(texts.loaded());
    Fixture f;
    f.open();
    f.select(0);
    f.click("Command4");
    // The selection is cleared after the edit began, so the frame's OK finds no row to write to.
    f.in<QTreeView>("ListView1")->clearSelection();
    f.in<QLineEdit>("Text1")->setText(u"Kam?"_s);
    MessageBox::setNextAnswer(QMessageBox::Ok);
    f.click("Command6");

    QVERIFY(MessageBox::lastShown());
    QCOMPARE(MessageBox::lastShown()->icon, QMessageBox::Warning);
    QCOMPARE(MessageBox::lastShown()->text, text);
    QCOMPARE(f.table().accounts(), STORED);
    QVERIFY(f.ucty->editor().edit());
    QCOMPARE(f.ucty->height(), TALL_HEIGHT);
    QCOMPARE(f.in<QLineEdit>("Text1")->text(), u"Kam?"_s);

    // Choosing the row again lets the edit go through.
    f.select(0);
    // With row 0 selected again, the same pending edit applies the text left in Text1.
    f.click("Command6");
    QCOMPARE(f.table().account(0).name, u"Kam?"_s);
}

// Every login method stands whole in its box, in each language ("Heslo v klíčence" was cut), and the buttons after
// it on the row make way, inside the frame.
void TestUcty::loginMethodsStandWhole_data()
{
    QTest::addColumn<bool>("english");
    QTest::newRow("Czech") << false;
    QTest::newRow("English") << true;
}

void TestUcty::loginMethodsStandWhole()
{
    QFETCH(bool, english);

    const posterak::testing::EnglishTexts texts(english);
    QVERIFY(texts.loaded());
    Fixture f;
    f.open();
    f.click("Command3");
    auto* method = f.in<QComboBox>("Combo2");
    for (int index = 0; index < method->count(); ++index) {
        method->setCurrentIndex(index);
        // Builds the option as the combo box draws itself, so subControlRect gives the width
        // really left for the item's text.
        QStyleOptionComboBox option;
        option.initFrom(method);
        option.currentText = method->currentText();
        option.frame = method->hasFrame();
        const QRect field =
            method->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, method);
        // Each item in turn must fit that width in the box's own font.
        QVERIFY2(method->fontMetrics().horizontalAdvance(method->currentText()) <= field.width(),
                 qPrintable(method->currentText()));
    }
    const QRect signIn = f.in<QPushButton>("Command7")->geometry();
    const QRect certificate = f.in<QPushButton>("Certificate")->geometry();
    // Left to right: method box, Command7, Certificate, and the frame's right edge, without
    // overlap.
    QVERIFY(method->geometry().right() < signIn.left());
    QVERIFY(signIn.right() < certificate.left());
    QVERIFY(certificate.right() < f.in<QFrame>("Frame1")->width());
}

// What a screen reader is told of the edit frame, in each language: the fields by their labels, the combo boxes
// by their labels with the item shown as the value, the login method described by its hint; an empty hint is
// not there to be read. (tests/gui/e2e-accessible.sh asks the same over the accessibility bus.)
void TestUcty::accessibleNames_data()
{
    QTest::addColumn<bool>("english");
    // Names follow the order of the controls array in accessibleNames.
    QTest::addColumn<QStringList>("names");  // Text1 to Text4, Combo1, Combo2, Check1, Command7, Frame1
    QTest::addColumn<QStringList>("values"); // Combo1, Combo2
    QTest::addColumn<QString>("gmailHint");

    QTest::newRow("Czech") << false << QStringList{u"Název"_s,   u"POP3 server"_s, u"Uživatel"_s,
                                                   u"Heslo"_s,   u"Prodleva"_s,    u"Přihlášení"_s,
                                                   u"Aktivní"_s, u"Přihlásit…"_s,  u"Údaje účtu"_s}
                           << QStringList{u"5"_s, u"Heslo"_s}
                           << u"Gmail s dvoufázovým ověřením přijme jen heslo aplikace (Účet Google → Zabezpečení → "
                              u"Hesla aplikací), nebo zvolte přihlášení Google."_s;
    QTest::newRow("English") << true << QStringList{u"Name"_s,     u"POP3 server"_s, u"User"_s,
                                                    u"Password"_s, u"Interval"_s,    u"Login"_s,
                                                    u"Active"_s,   u"Sign in…"_s,    u"Account details"_s}
                             << QStringList{u"5"_s, u"Password"_s}
                             << u"With 2-Step Verification, Gmail accepts only an app password (Google Account → "
                                u"Security → App passwords), or choose Google sign-in."_s;
}

void TestUcty::accessibleNames()
{
    QFETCH(bool, english);
    QFETCH(QStringList, names);
    QFETCH(QStringList, values);
    QFETCH(QString, gmailHint);

    const posterak::testing::EnglishTexts texts(english);
    QVERIFY(texts.loaded());
    Fixture f;
    f.open();
    f.click("Command3");
    const auto accessible = [&f](const char* name) {
        return QAccessible::queryAccessibleInterface(f.in<QWidget>(name));
    };
    // Same order as the names column.
    const char* controls[] = {"Text1", "Text2", "Text3", "Text4", "Combo1", "Combo2", "Check1", "Command7", "Frame1"};
    for (std::size_t i = 0; i < std::size(controls); ++i) {
        QCOMPARE(accessible(controls[i])->text(QAccessible::Name), names.at(int(i)));
    }
    QCOMPARE(accessible("Combo1")->role(), QAccessible::ComboBox);
    QCOMPARE(accessible("Combo1")->text(QAccessible::Value), values.at(0));
    QCOMPARE(accessible("Combo2")->text(QAccessible::Value), values.at(1));
    // The list and the line edit of the box are still there to be read; the line edit, which has the keyboard while
    // the box has it, by the box's name.
    QCOMPARE(accessible("Combo1")->childCount(), 2);
    QCOMPARE(accessible("Combo1")->child(1)->object(), f.in<QComboBox>("Combo1")->lineEdit());
    QCOMPARE(accessible("Combo1")->child(1)->text(QAccessible::Name), names.at(4));
    // The line edit is the focus child, and it is read by the box's name.
    QCOMPARE(accessible("Combo1")->focusChild()->object(), f.in<QComboBox>("Combo1")->lineEdit());
    QVERIFY(accessible("Combo1")->state().editable && accessible("Combo1")->state().expandable);
    QVERIFY(!accessible("Combo2")->state().editable && !accessible("Combo2")->state().expanded);

    auto* hint = f.in<QLabel>("Label7");
    // The hint starts hidden and the login method has no description.
    QVERIFY(!hint->isVisibleTo(f.ucty));
    QCOMPARE(accessible("Combo2")->text(QAccessible::Description), QString());
    // A server address the editor knows shows the hint, and the same text becomes the login
    // method's description.
    f.in<QLineEdit>("Text2")->setText(u"pop3s://pop.gmail.com:995"_s);
    QVERIFY(hint->isVisibleTo(f.ucty));
    QCOMPARE(accessible("Label7")->text(QAccessible::Name), gmailHint);
    QCOMPARE(accessible("Combo2")->text(QAccessible::Description), gmailHint);
}

// Google or Microsoft on the editor's "pop3." puts in the provider's server and needs no password; a plain
// password on Gmail or Seznam.cz gets the application-password hint; a provider without a registered client id
// is said to have no sign-in in this copy, in plain words, and Přihlásit… stays off.
void TestUcty::loginRow()
{
    Fixture f;
    f.open();
    f.click("Command3");
    auto* method = f.in<QComboBox>("Combo2");
    auto* hint = f.in<QLabel>("Label7");
    QCOMPARE(method->currentText(), u"Heslo"_s);
    QVERIFY(!f.in<QPushButton>("Command7")->isEnabled());
    // Setting "Heslo" while already chosen shows no hint by itself; the hint follows the server
    // typed next.
    method->setCurrentText(u"Heslo"_s);
    f.in<QLineEdit>("Text2")->setText(u"pop3s://pop.gmail.com:995"_s);
    // The hint text changes with the server: one mentions the application password, the other
    // names Seznam.cz.
    QVERIFY(hint->text().contains(u"heslo aplikace"_s));
    f.in<QLineEdit>("Text2")->setText(u"pop3s://pop3.seznam.cz"_s);
    QVERIFY(hint->text().contains(u"Seznam.cz"_s));
    // Back to "pop3." before choosing Google, so the provider's server is put in place of the
    // design value.
    f.in<QLineEdit>("Text2")->setText(u"pop3."_s);

    method->setCurrentText(u"Google"_s);
    QCOMPARE(f.in<QLineEdit>("Text2")->text(), u"pop3s://pop.gmail.com:995"_s);
    // The password box is turned off for a sign-in method.
    QVERIFY(!f.in<QLineEdit>("Text4")->isEnabled());
    // The "no sign-in" text applies only when no client id is configured, so a build that has one
    // skips the rest.
    if (OAuthProvider::forMethod(LoginMethod::Google, f.program->ini().settings()).ok()) {
        QSKIP("this build carries a Google client id");
    }
    QCOMPARE(hint->text(), u"Tato kopie programu nemá přihlašování přes Google nastavené; zvolte přihlášení heslem, "
                           u"nebo zapište identifikátor aplikace (client id) do posterak.ini (viz README)."_s);
    QVERIFY(!f.in<QPushButton>("Command7")->isEnabled());
    method->setCurrentText(u"Heslo v klíčence"_s);
    // The keyring hint, shown whatever the client id.
    QCOMPARE(hint->text(), u"Tlačítkem OK se heslo přesune do klíčenky; v souboru ucty.dat nezůstane."_s);
}

// The password moves to the keyring with OK, leaving an empty line in ucty.dat; Storno before it changes nothing.
void TestUcty::keyringMoveWaitsForOk()
{
    Fixture f;
    // Keyring and settings belong to the test and are handed to the editor at each opening, since
    // each opening is a new editor.
    ScriptedKeyring keyring;
    IniSettings ini(f.dir.path());
    AccountCredentials credentials(ini.settings(), keyring);
    // Keyring key built from row 0's server and user; after OK it holds row 0's password.
    const QString key = Keyring::key(Keyring::Secret::Password, STORED[0].server, STORED[0].user);
    // Storno runs first and must leave no trace, then OK runs on a fresh editor over the same
    // file.
    for (const bool confirm : {false, true}) {
        f.open();
        f.ucty->setCredentials(&credentials, &ini);
        f.select(0);
        f.click("Command4");
        f.in<QComboBox>("Combo2")->setCurrentText(u"Heslo v klíčence"_s);
        // The frame's OK only changes the list; the move to the keyring waits for Command1.
        f.click("Command6");
        f.click(confirm ? "Command1" : "Command2");
        // Waits until the closed editor is deleted before reading the file.
        QTRY_VERIFY(!f.ucty);
        const Account stored = AccountFile::read(f.accountsPath()).accounts.value(0);
        if (!confirm) {
            QCOMPARE(stored.password, STORED[0].password);
            QVERIFY(keyring.items.isEmpty());
            // Storno also leaves the login method as Password in the settings.
            QCOMPARE(LoginMethods(ini.settings()).of(STORED[0].server, STORED[0].user), LoginMethod::Password);
            continue;
        }
        QCOMPARE(stored.password, QString());
        QCOMPARE(keyring.items, ScriptedKeyring::Items({{key, STORED[0].password}}));
        QCOMPARE(LoginMethods(ini.settings()).of(STORED[0].server, STORED[0].user), LoginMethod::KeyringPassword);
        // The password's bytes appear nowhere in ucty.dat after the move.
        QVERIFY(!readFile(f.accountsPath()).contains(STORED[0].password.toLatin1()));
    }
}

// While the browser sign-in runs the row says so, shows the address to open by hand (at once when no browser
// starts) and offers to cancel it; a server that is not the provider's is refused before the browser opens.
void TestUcty::signInWaitsForTheBrowser()
{
    Fixture f;
    ScriptedKeyring keyring;
    IniSettings ini(f.dir.path());
    // A client id in the settings is what enables Přihlásit… for the Google method.
    ini.settings().setValue(u"OAuth/GoogleClientId"_s, u"1234-abc.apps.googleusercontent.com"_s);
    AccountCredentials credentials(ini.settings(), keyring);
    f.open();
    f.ucty->setCredentials(&credentials, &ini);
    bool browserStarts = false;
    // The stub stands for starting the browser; it returns false at first, so the "no browser"
    // text shows first.
    f.ucty->setBrowser([&browserStarts](const QUrl&) { return browserStarts; });
    f.click("Command3");
    f.in<QComboBox>("Combo2")->setCurrentText(u"Google"_s);
    f.in<QLineEdit>("Text3")->setText(u"jana@gmail.com"_s);
    auto* hint = f.in<QLabel>("Label7");
    auto* address = f.in<QLineEdit>("Address");
    auto* signIn = f.in<QPushButton>("Command7");
    QVERIFY(signIn->isEnabled());
    QVERIFY(!address->isVisibleTo(f.ucty));

    signIn->click();
    QCOMPARE(hint->text(), u"Prohlížeč se nepodařilo spustit. Otevřete v něm tuto adresu:"_s);
    QVERIFY(address->isVisibleTo(f.ucty));
    QVERIFY2(address->text().startsWith(u"https://accounts.google.com/o/oauth2/v2/auth?"_s),
             qPrintable(address->text()));
    QCOMPARE(signIn->text(), u"Zrušit přihlášení"_s);
    // The login method is locked while a sign-in runs.
    QVERIFY(!f.in<QComboBox>("Combo2")->isEnabled());
    // A second click while running cancels, hides the address and restores the button text.
    signIn->click();
    QCOMPARE(hint->text(), u"Přihlášení bylo zrušeno."_s);
    QVERIFY(!address->isVisibleTo(f.ucty));
    QCOMPARE(signIn->text(), u"Přihlásit…"_s);

    browserStarts = true;
    signIn->click();
    QCOMPARE(hint->text(), u"Čekám na přihlášení v prohlížeči. Neotevřel-li se, otevřete v něm tuto adresu:"_s);
    QVERIFY(address->isVisibleTo(f.ucty));
    // Cancels the second sign-in before the server check.
    signIn->click();

    // A host that starts with the provider's name but is another server is refused before the
    // browser opens, so no address shows.
    f.in<QLineEdit>("Text2")->setText(u"pop3s://pop.gmail.com.example.net"_s);
    signIn->click();
    QCOMPARE(hint->text(), u"Přístupový token od Google smí jen na jeho servery (pop.gmail.com, pop.googlemail.com); "
                           u"server účtu je jiný, a tak token nebyl odeslán."_s);
    QVERIFY(!address->isVisibleTo(f.ucty));
}

void TestUcty::okSavesAndReloads()
{
    Fixture f;
    f.open();
    f.click("Command3");
    const Account added{u"Nový"_s, u"pop3.novy.cz"_s, u"eva"_s, u"h4"_s, u"10"_s, false};
    f.fill(added);
    f.click("Command6");
    // Check boxes changed in the list: one on, one off.
    f.table().setData(f.table().index(0, 0), Qt::Unchecked, Qt::CheckStateRole);
    f.table().setData(f.table().index(1, 0), Qt::Checked, Qt::CheckStateRole);
    QList<Account> expected = STORED;
    expected[0].active = false;
    expected[1].active = true;
    expected.append(added);

    f.click("Command1");
    // Lets the closed editor be deleted before the pointer is checked.
    processDeletes();

    QVERIFY(!f.ucty);
    QCOMPARE(AccountFile::read(f.accountsPath()).accounts, expected);
    QCOMPARE(f.window->program().accounts().accounts(), expected);
    // Worked: four rows, the three stored and the added one, all IDLE, so row 0's "Kontrola" was
    // replaced by the reload.
    QCOMPARE(f.mainStatuses(), QStringList(4, IDLE));
    QVERIFY(!MessageBox::lastShown());
}

void TestUcty::okWithoutChangesWritesSameAccounts()
{
    Fixture f;
    // Bytes before opening; OK with no changes rewrites the same bytes.
    const QByteArray before = readFile(f.accountsPath());
    f.open();
    f.click("Command1");
    processDeletes();

    QVERIFY(!f.ucty);
    QCOMPARE(readFile(f.accountsPath()), before);
    QCOMPARE(f.window->program().accounts().accounts(), STORED);
    // Three rows, all IDLE: OK reloads even when nothing changed.
    QCOMPARE(f.mainStatuses(), QStringList(3, IDLE));
}

void TestUcty::closingSavesNothing_data()
{
    QTest::addColumn<bool>("closeBox");
    QTest::newRow("Storno") << false;
    QTest::newRow("close box") << true;
}

void TestUcty::closingSavesNothing()
{
    QFETCH(bool, closeBox);

    Fixture f;
    const QByteArray before = readFile(f.accountsPath());
    const QStringList statuses = f.mainStatuses();
    f.open();
    // An add and a removal are applied in the list before closing, so there is something to lose.
    f.click("Command3");
    f.fill({u"Nový"_s, u"pop3.novy.cz"_s, u"eva"_s, u"h"_s, u"10"_s, true});
    f.click("Command6");
    f.select(0);
    MessageBox::setNextAnswer(QMessageBox::Yes);
    f.click("Command5");

    if (closeBox) {
        // close() returns true, so the close box is not refused.
        QVERIFY(f.ucty->close());
    } else {
        f.click("Command2");
    }
    processDeletes();

    QVERIFY(!f.ucty);
    QCOMPARE(readFile(f.accountsPath()), before);
    // Statuses keep "Kontrola", showing no reload took place.
    QCOMPARE(f.mainStatuses(), statuses);
    QCOMPARE(f.window->program().accounts().accounts(), STORED);
}

void TestUcty::fieldsNotAppliedAreNotSaved()
{
    Fixture f;
    f.open();
    f.click("Command3");
    f.fill({u"Nepoužito"_s, u"pop3.x.cz"_s, u"x"_s, u"x"_s, u"10"_s, true});
    // Row 0 is selected with an add still pending, then an edit begins; neither is confirmed with
    // the frame's OK.
    f.select(0);
    f.click("Command4");
    f.in<QLineEdit>("Text1")->setText(u"Také nepoužito"_s);
    f.click("Command1");
    processDeletes();

    QVERIFY(!f.ucty);
    // Only rows applied to the list are saved, so the file still holds STORED.
    QCOMPARE(AccountFile::read(f.accountsPath()).accounts, STORED);
}

// Tests run as root, which no folder mode stops: a folder in the file's place stops everyone.
void TestUcty::failedSaveKeepsEditorOpen()
{
    Fixture f;
    const QStringList statuses = f.mainStatuses();
    f.open();
    f.click("Command3");
    const Account added{u"Nový"_s, u"pop3.novy.cz"_s, u"eva"_s, u"h"_s, u"10"_s, true};
    f.fill(added);
    f.click("Command6");
    QVERIFY(QFile::remove(f.accountsPath()));
    // A folder at the file's path makes the save fail for any user.
    QVERIFY(QDir().mkpath(f.accountsPath()));
    MessageBox::setNextAnswer(QMessageBox::Ok);
    f.click("Command1");
    processDeletes();

    const std::optional<MessageBox::Shown> shown = MessageBox::lastShown();
    QVERIFY(shown);
    QCOMPARE(shown->icon, QMessageBox::Warning);
    // The warning names the file in the platform's separators.
    QVERIFY2(shown->text.contains(QDir::toNativeSeparators(f.accountsPath())), qPrintable(shown->text));
    // A failed save leaves the editor open with its rows, the added one included, and the main
    // window not reloaded.
    QVERIFY(f.ucty);
    QVERIFY(f.ucty->isVisible());
    QCOMPARE(f.table().account(3), added);
    QCOMPARE(f.mainStatuses(), statuses);

    // Mended, the same editor saves.
    QVERIFY(QDir(f.accountsPath()).removeRecursively());
    f.click("Command1");
    processDeletes();
    QVERIFY(!f.ucty);
    // The retried save writes the row added before the failure.
    QCOMPARE(AccountFile::read(f.accountsPath()).accounts.last(), added);
}

// A file the reader could not read to its end still holds accounts the editor does not show: saving keeps
// the old file aside instead of losing them.
void TestUcty::damagedFileKeptAside()
{
    Fixture f;
    QByteArray damaged = readFile(f.accountsPath());
    // Bytes the reader cannot read to the end are appended after the stored accounts.
    damaged += QByteArray("\x81\r\n", 3);
    QVERIFY(testing::writeFile(f.accountsPath(), damaged));
    // Answers the warning the editor shows while opening.
    MessageBox::setNextAnswer(QMessageBox::Ok);
    f.open();

    const std::optional<MessageBox::Shown> shown = MessageBox::lastShown();
    QVERIFY(shown);
    QCOMPARE(shown->icon, QMessageBox::Warning);
    QVERIFY(shown->text.contains(u"řádek 19"_s));
    // The warning gives a line number and the name of the copy the old file will be kept as.
    QVERIFY(shown->text.contains(u"ucty.dat.bak"_s));
    // The accounts read before the damage are still shown.
    QCOMPARE(f.table().accounts(), STORED);

    f.click("Command1");
    processDeletes();
    QVERIFY(!f.ucty);
    // The kept copy holds the damaged bytes exactly, and the new file reads without error.
    QCOMPARE(readFile(f.accountsPath() + u".bak"_s), damaged);
    QCOMPARE(AccountFile::read(f.accountsPath()).accounts, STORED);
    QVERIFY_OK(AccountFile::read(f.accountsPath()).status);
}

void TestUcty::oneEditorFreshAtEveryOpening()
{
    Fixture f;
    Ucty* first = f.open();
    f.click("Command3");
    f.fill({u"Rozepsáno"_s, u"pop3.x.cz"_s, u"x"_s, u"x"_s, u"10"_s, false});
    // A second opening while the editor is open returns it with the half-typed fields.
    QCOMPARE(f.open(), first);
    QCOMPARE(f.window->findChildren<Ucty*>().size(), 1);
    QCOMPARE(f.in<QLineEdit>("Text1")->text(), u"Rozepsáno"_s);

    f.click("Command2");
    // After Storno the editor is deleted, so the next opening builds a new one.
    processDeletes();
    Ucty* second = f.open();
    QVERIFY(second);
    QCOMPARE(f.window->findChildren<Ucty*>().size(), 1);
    // Design values again, and the add left pending by the closed editor has ended.
    QVERIFY(!second->editor().pridat());
    QCOMPARE(second->height(), SHORT_HEIGHT);
    // Design values, Aktivní checked again though the closed editor had it cleared.
    QCOMPARE(f.fields(), (Account{QString(), u"pop3."_s, QString(), QString(), u"5"_s, true}));
    // The frame's OK with no add or edit pending changes nothing.
    f.click("Command6");
    QCOMPARE(f.table().accounts(), STORED);
}

} // namespace posterak

// The moc output is included because the test class with Q_OBJECT lives in this source file.
QTEST_MAIN(posterak::TestUcty)
#include "tst_ucty.moc"
