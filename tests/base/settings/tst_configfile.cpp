/*
 * Tests nacti_nastaveni, which reads config.cfg into the main time-out and the balloon time, and
 * ConfigFile::write, which produces that file. The reading rows show that only a whole number
 * within 32 bits on a line ending in CR or CRLF is taken, and that each value is kept when its
 * line cannot be read. The writing tests check the exact bytes and the user-only mode, and a round
 * trip through the reader. They also check that writing a read-only file or into a locked folder
 * fails and leaves the old file as it was.
 */
#include "ImmutableFolder.h"
#include "ResultCheck.h"
#include "TestFiles.h"
#include "base/settings/ConfigFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace posterak {

using testing::readFile;
using testing::writeFile;

class TestConfigFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void reading_data();
    void reading();
    void writtenForm_data();
    void writtenForm();
    void writeReplacesOldValues();
    void readOnlyFileIsKept();
    void lockedFolderKeepsOldFile();
};

// Each row: the file (a null array for no file), and what the main window ends with when it started from a
// time-out of 7000 and a balloon time of 900.
void TestConfigFile::reading_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<qint32>("poptimeout");
    QTest::addColumn<qint32>("timeout");

    QTest::newRow("missing file") << QByteArray() << 7000 << 900;
    // An empty file sets the balloon time to 0 but keeps the time-out. A missing file keeps both.
    QTest::newRow("empty file") << QByteArray("") << 7000 << 0;
    QTest::newRow("two values between blanks") << QByteArray(" 3000 \r\n 5000 \r\n") << 3000 << 5000;
    QTest::newRow("single line") << QByteArray(" 4000 \r\n") << 4000 << 4000;
    QTest::newRow("single line without an end") << QByteArray("4000") << 4000 << 4000;
    QTest::newRow("lone CR line ends") << QByteArray(" 3000 \r 5000 \r") << 3000 << 5000;
    QTest::newRow("no blanks, tabs around") << QByteArray("3000\r\n\t5000\t\r\n") << 3000 << 5000;
    // Each line is judged on its own: a bad first line keeps the time-out while the second still
    // gives the balloon time.
    QTest::newRow("first line not a number") << QByteArray("abc\r\n 5000 \r\n") << 7000 << 5000;
    QTest::newRow("second line not a number") << QByteArray(" 3000 \r\n 5 s\r\n") << 3000 << 900;
    // Neither a fraction nor an exponent counts as a number, so both values stay.
    QTest::newRow("fraction") << QByteArray(" 3000.5 \r\n 1e3 \r\n") << 7000 << 900;
    QTest::newRow("empty second line") << QByteArray(" 3000 \r\n\r\n") << 3000 << 0;
    // 2147483648 is one past the largest qint32, so the time-out stays. The negative value is
    // taken as it is.
    QTest::newRow("beyond 32 bits") << QByteArray(" 2147483648 \r\n -5 \r\n") << 7000 << -5;
    // With line feeds alone, neither value is taken.
    QTest::newRow("line feeds only") << QByteArray("3000\n5000\n") << 7000 << 900;
    // A 4 MiB line of digits is refused, and the valid second line is then not used either.
    QTest::newRow("huge first line") << QByteArray(4 * 1024 * 1024, '1') + "\r\n 5000 \r\n" << 7000 << 900;
    QTest::newRow("further lines ignored") << QByteArray(" 3000 \r\n 5000 \r\n 7 \r\n") << 3000 << 5000;
}

void TestConfigFile::reading()
{
    QFETCH(QByteArray, content);
    QFETCH(qint32, poptimeout);
    QFETCH(qint32, timeout);

    QTemporaryDir dir;
    const QString path = dir.filePath(u"config.cfg"_s);
    if (!content.isNull()) {
        QVERIFY(writeFile(path, content));
    }

    // These starting values match the comment above the rows. The reader changes only what it
    // takes from the file.
    qint32 mainTimeout = 7000;
    qint32 balloonTime = 900;
    nacti_nastaveni(path, mainTimeout, balloonTime);
    QCOMPARE(mainTimeout, poptimeout);
    QCOMPARE(balloonTime, timeout);
}

void TestConfigFile::writtenForm_data()
{
    QTest::addColumn<qint32>("first");
    QTest::addColumn<qint32>("second");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("slider values") << 2000 << 1000 << QByteArray(" 2000 \r\n 1000 \r\n");
    QTest::newRow("zero and the largest") << 0 << 10000 << QByteArray(" 0 \r\n 10000 \r\n");
    // A negative value takes the leading space's place, so "-5 " has no blank before it.
    QTest::newRow("negative takes the sign's place") << -5 << 500 << QByteArray("-5 \r\n 500 \r\n");
}

void TestConfigFile::writtenForm()
{
    QFETCH(qint32, first);
    QFETCH(qint32, second);
    QFETCH(QByteArray, expected);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"config.cfg"_s);
    QVERIFY_OK(ConfigFile::write(path, first, second));
    QCOMPARE(readFile(path), expected);
    // Like every file of the data folder, the user's alone.
    QCOMPARE_USER_MODE(path, QFileDevice::ReadUser | QFileDevice::WriteUser);
    qint32 mainTimeout = 7000;
    qint32 balloonTime = 900;
    // Reading back what was written gives the same two values.
    nacti_nastaveni(path, mainTimeout, balloonTime);
    QCOMPARE(mainTimeout, first);
    QCOMPARE(balloonTime, second);
}

void TestConfigFile::writeReplacesOldValues()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"config.cfg"_s);
    // The old file has three lines. The write replaces the whole file, so the third line is gone.
    QVERIFY(writeFile(path, " 3000 \r\n 5000 \r\n 9 \r\n"));
    QVERIFY_OK(ConfigFile::write(path, 2000, 1000));
    QCOMPARE(readFile(path), QByteArray(" 2000 \r\n 1000 \r\n"));
}

// The superuser may write any file, so this checks that the writer honours the file's own mode.
void TestConfigFile::readOnlyFileIsKept()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"config.cfg"_s);
    QVERIFY(writeFile(path, " 3000 \r\n 5000 \r\n"));
    QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    const Result<void> written = ConfigFile::write(path, 2000, 1000);
    QVERIFY(!written.ok());
    QCOMPARE(written.error().code, ErrorCode::FileNotWritten);
    QVERIFY(written.error().text.contains(QDir::toNativeSeparators(path)));
    // The refused write leaves the old bytes in place.
    QCOMPARE(readFile(path), QByteArray(" 3000 \r\n 5000 \r\n"));
}

void TestConfigFile::lockedFolderKeepsOldFile()
{
    ImmutableFolder folder;
    const QString path = folder.filePath(u"config.cfg"_s);
    QVERIFY(writeFile(path, " 3000 \r\n 5000 \r\n"));
    // Where the folder cannot be locked, the test is skipped instead of failing.
    if (!folder.lock()) {
        QSKIP("chattr +i is not supported here");
    }
    QVERIFY(!ConfigFile::write(path, 2000, 1000).ok());
    QCOMPARE(readFile(path), QByteArray(" 3000 \r\n 5000 \r\n"));
}

} // namespace posterak

QTEST_APPLESS_MAIN(posterak::TestConfigFile)
#include "tst_configfile.moc"
