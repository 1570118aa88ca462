/*
 * Checks the account file format through AccountFile, mostly on in-memory buffers: records of six
 * lines ending in CR LF, text in Windows-1250, fields of at most 32767 characters and at most
 * 32767 accounts. Reading is checked on the fixture and on cut, damaged, endless or failing input;
 * on damaged or failing input the accounts read before the fault must come back together with the
 * error. Writing is compared byte for byte with the same fixture, and a refused write must leave
 * the device empty. Writes through a path are checked for file permissions and for an old file
 * kept intact when a write fails.
 */
#include "ImmutableFolder.h"
#include "ResultCheck.h"
#include "TestDevices.h"
#include "TestFiles.h"
#include "base/accounts/AccountFile.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace posterak {

using testing::EndlessDevice;
using testing::FailingDevice;
using testing::readFile;
using testing::TrickleDevice;
using testing::writeFile;

namespace {

// The accounts in fixtures/two_accounts.dat, which was written by a separate model of the format.
const QList<Account> FIXTURE_ACCOUNTS = {
    {u"Pošta"_s, u"pop3.seznam.cz"_s, u"jan.novak"_s, u"Heslo 123"_s, u"5"_s, true},
    {u"Práce"_s, u"mail.example.com:110"_s, u"novák"_s, u"tajné"_s, u"15"_s, false},
};

// A missing fixture stops the whole test run.
QByteArray fixture(const QString& name)
{
    QFile file(QStringLiteral(TESTS_SOURCE_DIR "/base/accounts/fixtures/") + name);
    if (!file.open(QIODevice::ReadOnly)) {
        qFatal("missing fixture");
    }
    return file.readAll();
}

// The first n lines of a file, each with its CR LF.
QByteArray firstLines(const QByteArray& bytes, int n)
{
    // Each record is six lines, so firstLines(bytes, 6) is the first record, and 8 lines end after
    // the second record's server line.
    qsizetype end = 0;
    for (int i = 0; i < n; ++i) {
        end = bytes.indexOf("\r\n", end) + 2;
    }
    return bytes.left(end);
}

// Reads from an in-memory buffer, so no file is involved.
AccountReadResult readBytes(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return AccountFile::read(buffer);
}

// What the writer put on a device, and what it said.
struct Written
{
    QByteArray bytes;
    Result<void> status;
};

// The buffer's bytes are returned even when the write fails, so a test can check that nothing was
// written.
Written writeBytes(const QList<Account>& accounts)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    Result<void> status = AccountFile::write(buffer, accounts);
    return {buffer.data(), std::move(status)};
}

} // namespace

class TestAccountFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readsFixture_data();
    void readsFixture();
    void writesFixtureBytes();
    void roundTrip_data();
    void roundTrip();
    void identicalAccountsGiveIdenticalRecords();
    void flagLine_data();
    void flagLine();
    void cutFile_data();
    void cutFile();
    void damagedFile_data();
    void damagedFile();
    void endlessLineEndsWithError();
    void readErrorKeepsEarlierRecords();
    void missingFileIsEmpty();
    void unreadablePathIsError();
    void writerRefusesField_data();
    void writerRefusesField();
    void accountLimit();
    void writerReportsDeviceFailure();
    void pathWrite();
    void failedPathWriteKeepsOldFile_data();
    void failedPathWriteKeepsOldFile();
};

void TestAccountFile::readsFixture_data()
{
    // Line ends may be CR LF or a lone CR, the last line may lack one, and one file may mix both
    // kinds.
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray crlf = fixture(u"two_accounts.dat"_s);
    QTest::newRow("CR LF") << crlf;
    QTest::newRow("lone CR") << QByteArray(crlf).replace("\r\n", "\r");
    QTest::newRow("last line without an end") << crlf.chopped(2);
    // Each pnSmp line's surrounding CR LF pairs become lone CRs.
    QTest::newRow("mixed line ends") << QByteArray(crlf).replace("\r\npnSmp\r\n", "\rpnSmp\r");
}

void TestAccountFile::readsFixture()
{
    QFETCH(QByteArray, bytes);
    const AccountReadResult result = readBytes(bytes);
    QVERIFY_OK(result.status);
    QCOMPARE(result.accounts, FIXTURE_ACCOUNTS);

    // The same bytes, read again from a TrickleDevice, must give the same accounts.
    TrickleDevice trickle(bytes);
    const AccountReadResult trickled = AccountFile::read(trickle);
    QVERIFY_OK(trickled.status);
    QCOMPARE(trickled.accounts, FIXTURE_ACCOUNTS);
}

// The Czech letters must leave as single Windows-1250 bytes (š 0x9A, á 0xE1, é 0xE9), not as UTF-8.
void TestAccountFile::writesFixtureBytes()
{
    const Written written = writeBytes(FIXTURE_ACCOUNTS);
    QCOMPARE(written.bytes, fixture(u"two_accounts.dat"_s));
    QVERIFY_OK(written.status);
}

void TestAccountFile::roundTrip_data()
{
    QTest::addColumn<QList<Account>>("written");
    QTest::addColumn<QList<Account>>("expected");

    // Spaces at the ends of a field survive, but a field made only of spaces reads back empty.
    const QList<Account> spaces = {{u"  Pošta  "_s, u" pop3.a.cz"_s, u"jan "_s, u" p w "_s, u" 5"_s, true}};
    QTest::newRow("spaces at the ends kept") << spaces << spaces;
    QTest::newRow("blank fields come back empty")
        << QList<Account>{{u"   "_s, u""_s, u" "_s, u"      "_s, u""_s, false}}
        << QList<Account>{{u""_s, u""_s, u""_s, u""_s, u""_s, false}};
    const QList<Account> states = {
        {u"a"_s, u"s1"_s, u"u1"_s, u"p1"_s, u"1"_s, true},
        {u"b"_s, u"s2"_s, u"u2"_s, u"p2"_s, u"2"_s, false},
        {u"c"_s, u"s3"_s, u"u3"_s, u"p3"_s, u"3"_s, true},
    };
    QTest::newRow("check box states") << states << states;
    const QList<Account> czech = {{u"Žluťoučký kůň"_s, u"pošta.cz"_s, u"Ďábel"_s, u"úpěl ódy"_s, u"10"_s, true}};
    QTest::newRow("Czech letters") << czech << czech;
    // 32767 characters is the longest a field may be, tried with ASCII and with é.
    const QList<Account> longest = {{QString(32767, u'n'), u"s"_s, u"u"_s, QString(32767, u'é'), u"5"_s, true}};
    QTest::newRow("longest fields") << longest << longest;
    const QList<Account> lineFeed = {{u"a\nb"_s, u"s"_s, u"u"_s, u"p"_s, u"5"_s, false}};
    // A lone LF stays inside the field, whereas a lone CR ends a line.
    QTest::newRow("line feed is not a line end") << lineFeed << lineFeed;
    QTest::newRow("no accounts") << QList<Account>{} << QList<Account>{};
}

void TestAccountFile::roundTrip()
{
    QFETCH(QList<Account>, written);
    QFETCH(QList<Account>, expected);
    const Written out = writeBytes(written);
    QVERIFY_OK(out.status);
    const QByteArray& bytes = out.bytes;
    // Every line written ends in CR LF, six lines per account, so no accounts give an empty
    // buffer.
    QVERIFY(bytes.isEmpty() || bytes.endsWith("\r\n"));
    QCOMPARE(bytes.count("\r\n"), 6 * written.size());
    const AccountReadResult result = readBytes(bytes);
    QVERIFY_OK(result.status);
    QCOMPARE(result.accounts, expected);
}

void TestAccountFile::identicalAccountsGiveIdenticalRecords()
{
    // Nothing in a record depends on its position: two equal accounts are written as two equal
    // six-line records.
    const Account account{u"Pošta"_s, u"pop3.seznam.cz"_s, u"jan"_s, u"heslo"_s, u"5"_s, true};
    const QByteArray bytes = writeBytes({account, account}).bytes;
    const QByteArray first = firstLines(bytes, 6);
    QCOMPARE(bytes, first + first);
}

void TestAccountFile::flagLine_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("active");
    QTest::newRow("scrambled check") << QByteArray("pnSmp") << true;
    QTest::newRow("plain no") << QByteArray("no") << false;
    QTest::newRow("empty") << QByteArray() << false;
    QTest::newRow("plain check") << QByteArray("check") << false;
    QTest::newRow("other letter case") << QByteArray("PNSMP") << false;
    QTest::newRow("trailing space") << QByteArray("pnSmp ") << false;
}

void TestAccountFile::flagLine()
{
    QFETCH(QByteArray, line);
    QFETCH(bool, active);
    // Five lines of the fixture's first record, then the given flag line. Only the exact line
    // pnSmp reads as active; any other line, the empty one included, reads as inactive, with no
    // error.
    const AccountReadResult result = readBytes(firstLines(fixture(u"two_accounts.dat"_s), 5) + line + "\r\n");
    QVERIFY_OK(result.status);
    QCOMPARE(result.accounts.size(), 1);
    QCOMPARE(result.accounts.at(0).active, active);
}

void TestAccountFile::cutFile_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QList<Account>>("expected");

    // Cutting the file after line k of the second record keeps that record, with the fields read
    // so far and the rest empty. A record without its flag line is inactive, even one that was
    // stored active.
    const QByteArray whole = fixture(u"two_accounts.dat"_s);
    const Account second = FIXTURE_ACCOUNTS.at(1);
    QTest::newRow("after line 1") << firstLines(whole, 7)
                                  << QList<Account>{FIXTURE_ACCOUNTS.at(0), {second.name, {}, {}, {}, {}, false}};
    QTest::newRow("after line 2") << firstLines(whole, 8)
                                  << QList<Account>{FIXTURE_ACCOUNTS.at(0),
                                                    {second.name, second.server, {}, {}, {}, false}};
    QTest::newRow("after line 3") << firstLines(whole, 9)
                                  << QList<Account>{FIXTURE_ACCOUNTS.at(0),
                                                    {second.name, second.server, second.user, {}, {}, false}};
    QTest::newRow("after line 4") << firstLines(whole, 10)
                                  << QList<Account>{
                                         FIXTURE_ACCOUNTS.at(0),
                                         {second.name, second.server, second.user, second.password, {}, false}};
    Account withoutFlag = second;
    withoutFlag.active = false;
    QTest::newRow("after line 5") << firstLines(whole, 11) << QList<Account>{FIXTURE_ACCOUNTS.at(0), withoutFlag};
    Account activeWithoutFlag = FIXTURE_ACCOUNTS.at(0);
    activeWithoutFlag.active = false;
    QTest::newRow("active record after line 5") << firstLines(whole, 5) << QList<Account>{activeWithoutFlag};
    // A last line without a line end is still taken as the field.
    QTest::newRow("inside a line") << firstLines(whole, 6) + "6d"
                                   << QList<Account>{FIXTURE_ACCOUNTS.at(0), {u"Pr"_s, {}, {}, {}, {}, false}};
    // Blank lines after the last record add nothing.
    QTest::newRow("stray blank line") << whole + "\r\n" << FIXTURE_ACCOUNTS;
    QTest::newRow("two stray blank lines") << whole + "\r\n\r\n" << FIXTURE_ACCOUNTS;
    // A blank line followed by text starts a new record: the blank line is its name and the text
    // is its server.
    QTest::newRow("blank line, then text") << whole + "\r\n6d\r\n"
                                           << FIXTURE_ACCOUNTS + QList<Account>{{{}, u"Pr"_s, {}, {}, {}, false}};
    QTest::newRow("empty file") << QByteArray() << QList<Account>{};
}

void TestAccountFile::cutFile()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QList<Account>, expected);
    const AccountReadResult result = readBytes(bytes);
    QVERIFY_OK(result.status);
    QCOMPARE(result.accounts, expected);
}

void TestAccountFile::damagedFile_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QList<Account>>("expected");
    QTest::addColumn<QString>("errorPart");

    const QByteArray whole = fixture(u"two_accounts.dat"_s);
    const QByteArray first = firstLines(whole, 6);
    const QByteArray rest = whole.mid(first.size());
    const QList<Account> firstOnly = {FIXTURE_ACCOUNTS.at(0)};

    QTest::newRow("binary data") << first +
                                        QByteArray("\x7f"
                                                   "ELF\x02\x01\x00\x00\x00\r\n",
                                                   11) +
                                        rest
                                 << firstOnly << u"řádek 7"_s;
    QTest::newRow("byte undefined in Windows-1250")
        << first + rest.left(3) + "\x98" + rest.mid(3) << firstOnly << u"řádek 7"_s;
    QTest::newRow("damage inside the second record") << first + firstLines(rest, 2) + QByteArray(3, '\0') + "\r\n"
                                                     << firstOnly << u"řádek 9"_s;
    // An 8 MiB line is refused by the 32767-character field limit rather than read whole.
    QTest::newRow("multi-megabyte line") << first + QByteArray(8 * 1024 * 1024, 'x') + "\r\n" + rest << firstOnly
                                         << u"32767"_s;
    QTest::newRow("one character over the field limit")
        << first + QByteArray(32768, 'x') + "\r\n" + rest << firstOnly << u"řádek 7"_s;
    QTest::newRow("damage at the start") << QByteArray("\x00\x01\x02\x03", 4) + whole << QList<Account>{}
                                         << u"řádek 1"_s;
}

void TestAccountFile::damagedFile()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QList<Account>, expected);
    QFETCH(QString, errorPart);
    const AccountReadResult result = readBytes(bytes);
    QVERIFY(!result.status.ok());
    // FileDamaged, not FileUnreadable: the bytes were read but do not form records.
    QCOMPARE(result.status.error().code, ErrorCode::FileDamaged);
    QVERIFY2(result.status.error().text.contains(errorPart), qPrintable(result.status.error().text));
    QCOMPARE(result.accounts, expected);
}

void TestAccountFile::endlessLineEndsWithError()
{
    EndlessDevice device;
    // The reader must return from an EndlessDevice, with an error and no accounts.
    const AccountReadResult result = AccountFile::read(device);
    QVERIFY(!result.status.ok());
    QVERIFY(result.accounts.isEmpty());
}

void TestAccountFile::readErrorKeepsEarlierRecords()
{
    const QByteArray whole = fixture(u"two_accounts.dat"_s);
    // The device fails after the first eight lines. The error is FileUnreadable with the device's
    // message, and only the complete first account is kept; a cut file, by contrast, would also
    // keep the partly read second one.
    FailingDevice device(whole, firstLines(whole, 8).size());
    const AccountReadResult result = AccountFile::read(device);
    QVERIFY(!result.status.ok());
    QCOMPARE(result.status.error().code, ErrorCode::FileUnreadable);
    QVERIFY2(result.status.error().text.contains(u"simulated device failure"_s),
             qPrintable(result.status.error().text));
    QCOMPARE(result.accounts, QList<Account>{FIXTURE_ACCOUNTS.at(0)});
}

void TestAccountFile::missingFileIsEmpty()
{
    QTemporaryDir dir;
    // A missing file is not an error: there are simply no accounts yet.
    const AccountReadResult result = AccountFile::read(dir.filePath(u"ucty.dat"_s));
    QVERIFY_OK(result.status);
    QVERIFY(result.accounts.isEmpty());
}

void TestAccountFile::unreadablePathIsError()
{
    QTemporaryDir dir;
    // A folder's path cannot be read as the file, so it gives FileUnreadable.
    const AccountReadResult result = AccountFile::read(dir.path());
    QVERIFY(!result.status.ok());
    QCOMPARE(result.status.error().code, ErrorCode::FileUnreadable);
    QVERIFY(result.accounts.isEmpty());
}

void TestAccountFile::writerRefusesField_data()
{
    QTest::addColumn<Account>("bad");
    // The field's name as the message must spell it.
    QTest::addColumn<QString>("field");

    const Account good{u"Pošta"_s, u"pop3.seznam.cz"_s, u"jan"_s, u"tajné heslo"_s, u"5"_s, true};
    Account account = good;
    account.server = u"pop3.例え.jp"_s;
    QTest::newRow("server beyond Windows-1250") << account << u"server"_s;
    account = good;
    account.password = u"tajné heslo ✓"_s;
    QTest::newRow("password beyond Windows-1250") << account << u"heslo"_s;
    account = good;
    account.user = u"jan\r"_s;
    QTest::newRow("carriage return") << account << u"uživatel"_s;
    account = good;
    // 32768 characters is one over the field limit.
    account.interval = QString(32768, u'5');
    QTest::newRow("field over the limit") << account << u"prodleva"_s;
    account = good;
    account.name = u"Pošta \U0001F4E7"_s;
    QTest::newRow("name with an emoji") << account << u"název"_s;
    // The name is outside text: its "%1" must stand in the message as typed, not take the limit's place.
    account = good;
    account.name = u"Pošta %1 %2"_s;
    account.user = QString(32768, u'u');
    QTest::newRow("name holding %1, field over the limit") << account << u"uživatel"_s;
}

void TestAccountFile::writerRefusesField()
{
    QFETCH(Account, bad);
    QFETCH(QString, field);
    const Account good{u"Práce"_s, u"mail.example.com"_s, u"novák"_s, u"x"_s, u"15"_s, false};
    // The bad account is second, so the message names č. 2 and quotes its name, never the
    // password. The buffer stays empty, so even the good first account is not written.
    const Written written = writeBytes({good, bad});
    QVERIFY(!written.status.ok());
    QCOMPARE(written.status.error().code, ErrorCode::InvalidInput);
    const QString& error = written.status.error().text;
    QVERIFY2(error.contains(u"č. 2"_s) && error.contains(field), qPrintable(error));
    QVERIFY2(error.contains(u"„"_s + bad.name + u"“"_s), qPrintable(error));
    QVERIFY2(!error.contains(u"tajné"_s), "the password must not appear in the message");
    QVERIFY(written.bytes.isEmpty());
}

void TestAccountFile::accountLimit()
{
    // 32768 accounts are refused and nothing is written.
    const QList<Account> tooMany(32768, Account{u"a"_s, u"s"_s, u"u"_s, u"p"_s, u"5"_s, true});
    const Written refused = writeBytes(tooMany);
    QVERIFY(refused.bytes.isEmpty());
    QVERIFY(!refused.status.ok());

    const Written full = writeBytes(tooMany.mid(1));
    QVERIFY_OK(full.status);
    // 32767 accounts are written; one more record appended by hand makes the reader return those
    // 32767 together with an error.
    const AccountReadResult result = readBytes(full.bytes + firstLines(full.bytes, 6));
    QCOMPARE(result.accounts.size(), 32767);
    QVERIFY(!result.status.ok());
}

void TestAccountFile::writerReportsDeviceFailure()
{
    FailingDevice device({}, 20);
    // The writer must report FileNotWritten carrying the device's own message.
    const Result<void> written = AccountFile::write(device, FIXTURE_ACCOUNTS);
    QVERIFY(!written.ok());
    QCOMPARE(written.error().code, ErrorCode::FileNotWritten);
    QVERIFY2(written.error().text.contains(u"simulated device failure"_s), qPrintable(written.error().text));
}

void TestAccountFile::pathWrite()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"ucty.dat"_s);
    QVERIFY(writeFile(path, "old"));
    // The old file lets group and others read it; the written file must not carry that over.
    QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                            QFileDevice::ReadOther));

    QVERIFY_OK(AccountFile::write(path, FIXTURE_ACCOUNTS));
    QCOMPARE(readFile(path), fixture(u"two_accounts.dat"_s));
    const QFileDevice::Permissions permissions = QFile::permissions(path);
    QVERIFY(permissions.testFlags(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
#if defined(Q_OS_UNIX)
    // Windows keeps who may read a file in its ACL, inherited from the user's folder; it has no mode to set.
    QVERIFY(!(permissions &
              (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther)));
#endif
    QCOMPARE(AccountFile::read(path).accounts, FIXTURE_ACCOUNTS);

    // Writing an empty list leaves an empty file in place rather than removing it.
    QVERIFY_OK(AccountFile::write(path, {}));
    QVERIFY(QFile::exists(path));
    QCOMPARE(QFileInfo(path).size(), 0);
}

void TestAccountFile::failedPathWriteKeepsOldFile_data()
{
    QTest::addColumn<bool>("lockFolder");
    QTest::addColumn<QList<Account>>("accounts");
    // A character Windows-1250 cannot hold, or a folder that cannot be written: both must fail.
    QTest::newRow("unrepresentable character")
        << false << QList<Account>{{u"Pošta"_s, u"pop3.例え.jp"_s, u"u"_s, u"p"_s, u"5"_s, true}};
    QTest::newRow("folder cannot be written") << true << FIXTURE_ACCOUNTS;
}

void TestAccountFile::failedPathWriteKeepsOldFile()
{
    QFETCH(bool, lockFolder);
    QFETCH(QList<Account>, accounts);
    ImmutableFolder folder;
    const QString path = folder.filePath(u"ucty.dat"_s);
    const QByteArray old = fixture(u"two_accounts.dat"_s);
    QVERIFY(writeFile(path, old));
    if (lockFolder && !folder.lock()) {
        QSKIP("chattr +i is not supported here");
    }
    QVERIFY(!AccountFile::write(path, accounts).ok());
    QCOMPARE(readFile(path), old);
    // Listing hidden files too shows that no file other than the old one is left in the folder.
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"ucty.dat"_s});
}

} // namespace posterak

// Runs the tests with a QCoreApplication and no window system.
QTEST_GUILESS_MAIN(posterak::TestAccountFile)
#include "tst_accountfile.moc"
