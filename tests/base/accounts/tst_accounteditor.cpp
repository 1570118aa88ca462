// The account editor's rules without its window: the fields a mode starts with, what OK in the frame accepts
// and does, and a damaged file kept aside before it is replaced.
#include "ResultCheck.h"
#include "TestFiles.h"
#include "base/accounts/AccountEditor.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using posterak::Account;
using posterak::AccountEditor;
using posterak::ErrorCode;
using posterak::testing::readFile;
using posterak::testing::writeFile;

namespace {

// The accounts in fixtures/two_accounts.dat.
const QList<Account> STORED = {
    {u"Pošta"_s, u"pop3.seznam.cz"_s, u"jan.novak"_s, u"Heslo 123"_s, u"5"_s, true},
    {u"Práce"_s, u"mail.example.com:110"_s, u"novák"_s, u"tajné"_s, u"15"_s, false},
};

// Differs from both stored accounts in every field, so the table compare shows which row it landed
// in.
const Account TYPED{u"Nový"_s, u"pop3.novy.cz"_s, u"eva"_s, u"heslo"_s, u"10"_s, false};

// Copies account with one field, chosen by a pointer to member, replaced by text.
Account with(Account account, QString Account::*field, const QString& text)
{
    account.*field = text;
    return account;
}

// The fixture's bytes; read as accounts, they are STORED.
QByteArray fixture()
{
    return readFile(QStringLiteral(TESTS_SOURCE_DIR "/base/accounts/fixtures/two_accounts.dat"));
}

// Which start calls run before apply: None runs neither, Add runs startAdd, and Edit runs
// startEdit(0).
enum class Mode {
    None,
    Add,
    Edit,
    Both, // Přidat účet, then Editovat účet, before OK
};

// The refusal for any interval that is not a whole number from 1 to 32767, the empty field
// included.
const QString INTERVAL_ERROR = u"Prodleva musí být celé číslo minut od 1 do 32767."_s;

} // namespace

// Lets QTest data columns hold these types.
Q_DECLARE_METATYPE(Account)
Q_DECLARE_METATYPE(Mode)

class TestAccountEditor : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void startAdd();
    void startEdit();
    void apply_data();
    void apply();
    void damagedFileKeptAside();
    void backupRefused();
    void wholeFileNotBackedUp();
};

void TestAccountEditor::startAdd()
{
    // A new account starts with the server prefilled as pop3., interval 5 and inactive. Only the
    // add mode becomes pending.
    AccountEditor editor;
    const Account fields = editor.startAdd();
    QCOMPARE(fields, (Account{QString(), u"pop3."_s, QString(), QString(), u"5"_s, false}));
    QVERIFY(editor.pridat());
    QVERIFY(!editor.edit());
}

void TestAccountEditor::startEdit()
{
    AccountEditor editor;
    editor.table().setAccounts(STORED);
    // A row past the end, or a negative row, gives no fields and leaves the edit mode off.
    QCOMPARE(editor.startEdit(2), std::nullopt);
    QCOMPARE(editor.startEdit(-1), std::nullopt);
    QVERIFY(!editor.edit());
    // Every field, the active flag included: confirming it unchanged changes nothing.
    QCOMPARE(editor.startEdit(1), std::optional<Account>(STORED.at(1)));
    QVERIFY(editor.edit());
    QVERIFY(!editor.pridat());
}

void TestAccountEditor::apply_data()
{
    QTest::addColumn<Mode>("mode");
    QTest::addColumn<Account>("fields");
    QTest::addColumn<int>("selectedRow"); // -1: none
    QTest::addColumn<QString>("error");   // empty: accepted
    QTest::addColumn<QList<Account>>("table");

    QTest::newRow("no mode pending: nothing happens") << Mode::None << TYPED << 0 << QString() << STORED;
    QTest::newRow("add: a new last row") << Mode::Add << TYPED << -1 << QString() << STORED + QList<Account>{TYPED};
    QTest::newRow("edit: the selected row, its active flag too")
        << Mode::Edit << TYPED << 0 << QString() << QList<Account>{TYPED, STORED.at(1)};
    // The add appends TYPED as row 3, and the edit then overwrites the selected row 1, so TYPED
    // appears twice.
    QTest::newRow("add and edit pending: the new row, then the edit")
        << Mode::Both << TYPED << 1 << QString() << QList<Account>{STORED.at(0), TYPED, TYPED};
    // Blanks around a valid number are accepted and kept in the stored value.
    QTest::newRow("interval with blanks, kept as typed")
        << Mode::Add << with(TYPED, &Account::interval, u" 12 "_s) << -1 << QString()
        << STORED + QList<Account>{with(TYPED, &Account::interval, u" 12 "_s)};

    QTest::newRow("edit without a selected row")
        << Mode::Edit << TYPED << -1 << u"Vyberte v seznamu účet, do kterého se mají změny zapsat."_s << STORED;
    QTest::newRow("edit of a row no longer there")
        << Mode::Edit << TYPED << 2 << u"Vyberte v seznamu účet, do kterého se mají změny zapsat."_s << STORED;
    // The round schedules only whole minutes; anything else would never be checked.
    QTest::newRow("interval zero") << Mode::Add << with(TYPED, &Account::interval, u"0"_s) << -1 << INTERVAL_ERROR
                                   << STORED;
    QTest::newRow("interval past 16 bits")
        << Mode::Edit << with(TYPED, &Account::interval, u"32768"_s) << 0 << INTERVAL_ERROR << STORED;
    QTest::newRow("interval in words") << Mode::Add << with(TYPED, &Account::interval, u"pět"_s) << -1 << INTERVAL_ERROR
                                       << STORED;
    QTest::newRow("interval empty") << Mode::Add << with(TYPED, &Account::interval, QString()) << -1 << INTERVAL_ERROR
                                    << STORED;
    // Refused while the field is still in front of the user, not only when the list is saved.
    QTest::newRow("a letter Windows-1250 has no byte for")
        << Mode::Add << with(TYPED, &Account::name, u"Жена"_s) << -1
        << u"Účet č. 3 („Жена“): pole „název“ obsahuje znak, který nelze uložit v kódování Windows-1250."_s << STORED;
    // An edited row is numbered by its position: row 1 is č. 2.
    QTest::newRow("a line break in the password")
        << Mode::Edit << with(STORED.at(1), &Account::password, u"taj\rné"_s) << 1
        << u"Účet č. 2 („Práce“): pole „heslo“ obsahuje konec řádku."_s << STORED;
    // 32768 characters is one more than a field may hold.
    QTest::newRow("a field longer than the file holds")
        << Mode::Add << with(TYPED, &Account::user, QString(32768, u'x')) << -1
        << u"Účet č. 3 („Nový“): pole „uživatel“ je delší než 32767 znaků."_s << STORED;
}

void TestAccountEditor::apply()
{
    QFETCH(Mode, mode);
    QFETCH(Account, fields);
    QFETCH(int, selectedRow);
    QFETCH(QString, error);
    QFETCH(QList<Account>, table);

    AccountEditor editor;
    editor.table().setAccounts(STORED);
    if (mode == Mode::Add || mode == Mode::Both) {
        editor.startAdd();
    }
    if (mode == Mode::Edit || mode == Mode::Both) {
        // startEdit(0) only sets the edit mode. apply writes into selectedRow, which may be a
        // different row.
        QVERIFY(editor.startEdit(0));
    }
    const posterak::Result<void> applied = editor.apply(fields, selectedRow);
    // The table is compared before the result, so a refusal must also leave every row as it was.
    QCOMPARE(editor.table().accounts(), table);
    if (error.isEmpty()) {
        QVERIFY_OK(applied);
        QVERIFY(!editor.pridat());
        QVERIFY(!editor.edit());
        return;
    }
    QVERIFY(!applied.ok());
    QCOMPARE(applied.error().code, ErrorCode::InvalidInput);
    QCOMPARE(applied.error().text, error);
    // Nothing applied: the modes stay pending for the corrected fields.
    QCOMPARE(editor.pridat(), mode == Mode::Add || mode == Mode::Both);
    QCOMPARE(editor.edit(), mode == Mode::Edit || mode == Mode::Both);
}

// The accounts after a damaged record are not in the table: the file they are in is kept aside before it is
// replaced.
void TestAccountEditor::damagedFileKeptAside()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"ucty.dat"_s);
    const QByteArray damaged = fixture() + QByteArray("\x81\r\n", 3);
    QVERIFY(writeFile(path, damaged));

    AccountEditor editor;
    // The load fails with FileDamaged, yet the two accounts before the damaged line stay in the
    // table, each marked Nepřístupné.
    const posterak::Result<void> loaded = editor.load(path);
    QVERIFY(!loaded.ok());
    QCOMPARE(loaded.error().code, ErrorCode::FileDamaged);
    QCOMPARE(editor.table().accounts(), STORED);
    for (int row = 0; row < editor.table().rowCount(); ++row) {
        QCOMPARE(editor.table().status(row), u"Nepřístupné"_s);
    }

    // Saving first copies the damaged bytes to ucty.dat.bak, then writes only the accounts in the
    // table.
    QVERIFY_OK(editor.save(path));
    QCOMPARE(readFile(path + u".bak"_s), damaged);
    QCOMPARE(readFile(path), fixture());
}

void TestAccountEditor::backupRefused()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"ucty.dat"_s);
    const QByteArray damaged = fixture() + QByteArray("\x81\r\n", 3);
    QVERIFY(writeFile(path, damaged));
    // A folder where the copy would go: neither removed nor written over.
    QVERIFY(QDir(dir.path()).mkdir(u"ucty.dat.bak"_s));

    AccountEditor editor;
    // A folder already stands where the backup would go, so the copy fails. save then writes
    // nothing, and the damaged file keeps its bytes.
    QVERIFY(!editor.load(path).ok());
    const posterak::Result<void> saved = editor.save(path);
    QVERIFY(!saved.ok());
    QCOMPARE(saved.error().code, ErrorCode::FileNotWritten);
    QCOMPARE(saved.error().text, u"Poškozený soubor %1 se nepodařilo zálohovat do %1.bak; účty nebyly uloženy."_s.arg(
                                     QDir::toNativeSeparators(path)));
    QCOMPARE(readFile(path), damaged);
}

void TestAccountEditor::wholeFileNotBackedUp()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"ucty.dat"_s);
    QVERIFY(writeFile(path, fixture()));

    AccountEditor editor;
    // A file that is read without damage is replaced without a .bak copy. Reading it again gives
    // the stored accounts plus the added one.
    QVERIFY_OK(editor.load(path));
    QVERIFY(editor.startAdd().server == u"pop3."_s);
    QVERIFY_OK(editor.apply(TYPED, -1));
    QVERIFY_OK(editor.save(path));
    QVERIFY(!QFile::exists(path + u".bak"_s));
    AccountEditor reread;
    QVERIFY_OK(reread.load(path));
    QCOMPARE(reread.table().accounts(), STORED + QList<Account>{TYPED});
}

QTEST_APPLESS_MAIN(TestAccountEditor)
#include "tst_accounteditor.moc"
