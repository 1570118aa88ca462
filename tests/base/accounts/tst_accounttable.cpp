/*
 * Tests AccountTable, a five-column Qt item model over a list of Account records in which each row
 * also carries a status text and tooltips fixed when the rows are built. The Fixture fills the
 * table from ACCOUNTS, with the idle status text given to the constructor, and attaches
 * QAbstractItemModelTester so every model change is checked for consistency. The tests cover
 * display and tooltip roles per column, the active check box on the name column, setStatus and its
 * dataChanged signal, passwords kept out of every role, and calls on out-of-range rows that must
 * leave the data alone.
 */
#include "base/accounts/AccountTable.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace posterak {

namespace {

// Status text handed to the constructor; every freshly built or appended row shows it in the
// Status column until setStatus changes it.
const QString IDLE = u"Nečinný"_s;

// The second row is inactive, and the third shares its name with the first, so rows cannot be told
// apart by name alone. Every password starts with the same prefix that passwordNeverShown searches
// for.
const QList<Account> ACCOUNTS = {
    {u"Pošta"_s, u"pop3.seznam.cz"_s, u"jan"_s, u"heslo-jedna"_s, u"5"_s, true},
    {u"Práce"_s, u"mail.example.com"_s, u"novák"_s, u"heslo-dvě"_s, u"15"_s, false},
    {u"Pošta"_s, u"pop3.centrum.cz"_s, u"eva"_s, u"heslo-tři"_s, u"1"_s, true},
};

QVariant cell(const AccountTable& table, int row, int column, int role)
{
    return table.data(table.index(row, column), role);
}

// Builds a table the way the main window does and watches it with Qt's own model checker.
struct Fixture
{
    // The tester reports failures through QtTest, so a model inconsistency fails the running test;
    // setAccounts runs after it is attached and is therefore watched too.
    Fixture() : table(IDLE), tester(&table, QAbstractItemModelTester::FailureReportingMode::QtTest)
    {
        table.setAccounts(ACCOUNTS);
    }
    // Declared before tester because members are constructed in declaration order and the tester
    // needs an already constructed table.
    AccountTable table;
    QAbstractItemModelTester tester;
};

} // namespace

class TestAccountTable : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void columnsAndHeaders();
    void rowsAsBuilt_data();
    void rowsAsBuilt();
    void editorStatus();
    void tooltipsKeepBuildTexts();
    void setStatus_data();
    void setStatus();
    void checkBoxIsActiveFlag();
    void passwordNeverShown();
    void appendAndRemoveKeepPasswordsInStep();
    void outOfRangeRowsChangeNothing();
};

void TestAccountTable::columnsAndHeaders()
{
    Fixture f;
    QCOMPARE(f.table.columnCount(), 5);
    QStringList headers;
    for (int column = 0; column < f.table.columnCount(); ++column) {
        headers << f.table.headerData(column, Qt::Horizontal).toString();
    }
    // Column order follows the Account fields, with Status inserted before the interval;
    // rowsAsBuilt relies on this same order.
    QCOMPARE(headers, (QStringList{u"Název"_s, u"Účet"_s, u"Uživ."_s, u"Status"_s, u"Prodleva"_s}));
}

void TestAccountTable::rowsAsBuilt_data()
{
    QTest::addColumn<int>("row");
    QTest::newRow("first") << 0;
    QTest::newRow("inactive") << 1;
    QTest::newRow("same name as the first") << 2;
}

void TestAccountTable::rowsAsBuilt()
{
    QFETCH(int, row);
    Fixture f;
    const Account& expected = ACCOUNTS.at(row);
    QCOMPARE(f.table.rowCount(), ACCOUNTS.size());
    // Expected text per column, indexed by the column enum: name, server, user, the idle status,
    // interval.
    const QStringList texts{expected.name, expected.server, expected.user, IDLE, expected.interval};
    for (int column = 0; column < AccountTable::ColumnCount; ++column) {
        QCOMPARE(cell(f.table, row, column, Qt::DisplayRole).toString(), texts.at(column));
        const QVariant tooltip = cell(f.table, row, column, Qt::ToolTipRole);
        // The name column has no tooltip at all, an invalid QVariant rather than an empty string.
        if (column == AccountTable::Nazev) {
            QVERIFY(!tooltip.isValid());
        } else {
            QCOMPARE(tooltip.toString(), texts.at(column));
        }
    }
    // The active flag appears only as the check state of the name column.
    QCOMPARE(cell(f.table, row, AccountTable::Nazev, Qt::CheckStateRole).toInt(),
             expected.active ? Qt::Checked : Qt::Unchecked);
    QCOMPARE(f.table.account(row), expected);
    QCOMPARE(f.table.status(row), IDLE);
    // accounts() gives back the full records, passwords included, equal to what setAccounts
    // received.
    QCOMPARE(f.table.accounts(), ACCOUNTS);
}

// The idle text is not fixed: both setAccounts and appendAccount use whatever the constructor got,
// so all four rows show it as text and tooltip.
void TestAccountTable::editorStatus()
{
    AccountTable table(u"Nepřístupné"_s);
    table.setAccounts(ACCOUNTS);
    table.appendAccount(ACCOUNTS.at(0));
    for (int row = 0; row < table.rowCount(); ++row) {
        QCOMPARE(cell(table, row, AccountTable::Status, Qt::DisplayRole).toString(), u"Nepřístupné"_s);
        QCOMPARE(cell(table, row, AccountTable::Status, Qt::ToolTipRole).toString(), u"Nepřístupné"_s);
    }
}

// Tooltips are taken when rows are built: after updateAccount and setStatus the display shows the
// new values, but the tooltips keep the ones from setAccounts, the Status tooltip included.
void TestAccountTable::tooltipsKeepBuildTexts()
{
    Fixture f;
    const Account changed{u"Nová"_s, u"pop3.jinde.cz"_s, u"petr"_s, u"jiné"_s, u"30"_s, false};
    f.table.updateAccount(0, changed);
    f.table.setStatus(0, u"Kontrola"_s);

    QCOMPARE(f.table.account(0), changed);
    QCOMPARE(cell(f.table, 0, AccountTable::Ucet, Qt::DisplayRole).toString(), changed.server);
    QCOMPARE(cell(f.table, 0, AccountTable::Ucet, Qt::ToolTipRole).toString(), ACCOUNTS.at(0).server);
    QCOMPARE(cell(f.table, 0, AccountTable::Uziv, Qt::ToolTipRole).toString(), ACCOUNTS.at(0).user);
    QCOMPARE(cell(f.table, 0, AccountTable::Prodleva, Qt::ToolTipRole).toString(), ACCOUNTS.at(0).interval);
    QCOMPARE(cell(f.table, 0, AccountTable::Status, Qt::DisplayRole).toString(), u"Kontrola"_s);
    QCOMPARE(cell(f.table, 0, AccountTable::Status, Qt::ToolTipRole).toString(), IDLE);
    // Unchecked because changed.active is false, so updateAccount does replace the active flag.
    QCOMPARE(cell(f.table, 0, AccountTable::Nazev, Qt::CheckStateRole).toInt(), Qt::Unchecked);

    // Building the rows again gives them fresh tooltips.
    f.table.setAccounts(f.table.accounts());
    QCOMPARE(cell(f.table, 0, AccountTable::Ucet, Qt::ToolTipRole).toString(), changed.server);
    // Rebuilding also resets every status to the idle text.
    QCOMPARE(f.table.status(0), IDLE);
}

void TestAccountTable::setStatus_data()
{
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("tooltip");
    QTest::addColumn<QString>("expectedTooltip");
    // A null tooltip leaves the built tooltip (the idle text) in place; a given one replaces it
    // even while the status text stays idle.
    QTest::newRow("text only") << u"Kontrola"_s << QString() << IDLE;
    QTest::newRow("with an error reason") << IDLE << u"Server odmítl přihlášení"_s << u"Server odmítl přihlášení"_s;
}

void TestAccountTable::setStatus()
{
    QFETCH(QString, status);
    QFETCH(QString, tooltip);
    QFETCH(QString, expectedTooltip);
    Fixture f;
    // Exactly one dataChanged must follow, starting at row 1's Status cell, and row 0 must keep
    // its status.
    QSignalSpy changed(&f.table, &QAbstractItemModel::dataChanged);
    f.table.setStatus(1, status, tooltip);
    QCOMPARE(f.table.status(1), status);
    QCOMPARE(cell(f.table, 1, AccountTable::Status, Qt::DisplayRole).toString(), status);
    QCOMPARE(cell(f.table, 1, AccountTable::Status, Qt::ToolTipRole).toString(), expectedTooltip);
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.at(0).at(0).value<QModelIndex>(), f.table.index(1, AccountTable::Status));
    QCOMPARE(f.table.status(0), IDLE);
}

void TestAccountTable::checkBoxIsActiveFlag()
{
    Fixture f;
    const QModelIndex name = f.table.index(1, AccountTable::Nazev);
    QVERIFY(f.table.flags(name).testFlag(Qt::ItemIsUserCheckable));
    QVERIFY(!f.table.flags(f.table.index(1, AccountTable::Ucet)).testFlag(Qt::ItemIsUserCheckable));

    QSignalSpy changed(&f.table, &QAbstractItemModel::dataChanged);
    // Views send the state as the enum itself; code may send it as a plain number.
    QVERIFY(f.table.setData(name, QVariant::fromValue(Qt::Checked), Qt::CheckStateRole));
    QVERIFY(f.table.account(1).active);
    QCOMPARE(changed.size(), 1);
    // Plain integers 0 and 2 are accepted as Unchecked and Checked, the numeric values of
    // Qt::CheckState.
    QVERIFY(f.table.setData(name, 0, Qt::CheckStateRole));
    QVERIFY(!f.table.account(1).active);
    QVERIFY(f.table.setData(name, 2, Qt::CheckStateRole));
    QVERIFY(f.table.accounts().at(1).active);

    // setData refuses a check state on any other column and refuses EditRole on the name, which
    // stays unchanged.
    QVERIFY(!f.table.setData(f.table.index(1, AccountTable::Ucet), Qt::Checked, Qt::CheckStateRole));
    QVERIFY(!f.table.setData(name, u"jiný název"_s, Qt::EditRole));
    QCOMPARE(f.table.account(1).name, ACCOUNTS.at(1).name);
    QVERIFY(!cell(f.table, 1, AccountTable::Ucet, Qt::CheckStateRole).isValid());
}

void TestAccountTable::passwordNeverShown()
{
    Fixture f;
    for (int row = 0; row < f.table.rowCount(); ++row) {
        for (int column = 0; column < f.table.columnCount(); ++column) {
            // Scans role 0 (DisplayRole) through UserRole + 8, which covers the standard roles and
            // the first few user roles.
            for (int role = 0; role <= Qt::UserRole + 8; ++role) {
                const QString shown = cell(f.table, row, column, role).toString();
                QVERIFY2(!shown.contains(u"heslo"_s),
                         qPrintable(u"row %1 column %2 role %3"_s.arg(row).arg(column).arg(role)));
            }
        }
    }
}

void TestAccountTable::appendAndRemoveKeepPasswordsInStep()
{
    Fixture f;
    const Account added{u"Nový"_s, u"pop3.novy.cz"_s, u"nový"_s, u"heslo-čtyři"_s, u"5"_s, true};
    f.table.setStatus(0, u"Kontrola"_s);
    // Appending keeps row 0's status; the new row 3 starts idle, with its tooltip taken from the
    // added account.
    f.table.appendAccount(added);
    QCOMPARE(f.table.rowCount(), 4);
    QCOMPARE(f.table.status(3), IDLE);
    QCOMPARE(f.table.status(0), u"Kontrola"_s);
    QCOMPARE(cell(f.table, 3, AccountTable::Ucet, Qt::ToolTipRole).toString(), added.server);

    // Removing row 1 moves the old row 2 up together with its password and tooltip, so the per-row
    // data stays aligned with the accounts.
    f.table.removeAccount(1);
    const QList<Account> expected{ACCOUNTS.at(0), ACCOUNTS.at(2), added};
    QCOMPARE(f.table.accounts(), expected);
    QCOMPARE(f.table.account(1).password, ACCOUNTS.at(2).password);
    QCOMPARE(cell(f.table, 1, AccountTable::Ucet, Qt::ToolTipRole).toString(), ACCOUNTS.at(2).server);
}

void TestAccountTable::outOfRangeRowsChangeNothing()
{
    Fixture f;
    // Row 3 is one past the last row; it is used here along with -1 and 7, and every one of these
    // calls must be ignored.
    f.table.setStatus(3, u"Kontrola"_s);
    f.table.updateAccount(-1, ACCOUNTS.at(0));
    f.table.removeAccount(7);
    QCOMPARE(f.table.accounts(), ACCOUNTS);
    // Out of range, account() gives a default Account and status() a null string.
    QCOMPARE(f.table.account(3), Account());
    QCOMPARE(f.table.status(3), QString());
}

} // namespace posterak

// The GUI-less main creates a QCoreApplication, which is enough for the model, since no widgets
// are involved.
QTEST_GUILESS_MAIN(posterak::TestAccountTable)
#include "tst_accounttable.moc"
