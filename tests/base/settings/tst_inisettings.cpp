/*
 * Checks that IniSettings keeps its settings in posterak.ini inside the folder it is given and
 * reads back what it wrote. On Unix it also checks that a newly created file is readable and
 * writable by its owner only, whether IniSettings::sync or QSettings itself writes it. A file that
 * already exists keeps the mode it had. A folder that cannot be written makes sync return an error
 * with code FileNotWritten. Each case works in its own QTemporaryDir or ImmutableFolder, so no
 * test sees another's file.
 */
#include "ImmutableFolder.h"
#include "ResultCheck.h"
#include "TestFiles.h"
#include "base/settings/IniSettings.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace posterak {

namespace {

// The owner, group and others bits, without Qt's separate bits for the current user (Unix only).
[[maybe_unused]] QFileDevice::Permissions modeOf(const QString& path)
{
    // 0x7777 & ~0x0700 leaves 0x7077: the owner, group and others digits pass and the current-user
    // digit is cleared, so a file with mode 0600 compares equal to ReadOwner | WriteOwner alone.
    return QFile::permissions(path) & QFileDevice::Permissions(0x7777 & ~0x0700);
}

} // namespace

class TestIniSettings : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void createdPrivateAndReadBack();
    void createdPrivateWhenQSettingsWrites();
    void existingModeKept();
    void unwritableFolderIsAnError();
};

void TestIniSettings::createdPrivateAndReadBack()
{
    QTemporaryDir dir;
    {
        // The block ends this IniSettings before a second one is made on the same folder, so the
        // read-back goes through a new object.
        IniSettings ini(dir.path());
        ini.settings().setValue(u"okna/souhrn"_s, u"Šimon"_s);
        QVERIFY_OK(ini.sync());
    }
    const QString path = dir.filePath(u"posterak.ini"_s);
#if defined(Q_OS_UNIX)
    QCOMPARE(modeOf(path), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
#endif
    IniSettings again(dir.path());
    QCOMPARE(again.settings().value(u"okna/souhrn"_s).toString(), u"Šimon"_s);
    QCOMPARE(again.filePath(), path);
}

// QSettings writes on its own when it is destroyed (and from the event loop): the file it creates is private
// all the same, for it may hold an OAuth client secret.
void TestIniSettings::createdPrivateWhenQSettingsWrites()
{
#if !defined(Q_OS_UNIX)
    QSKIP("Windows has no file modes: who may read a file is its ACL");
#endif
    QTemporaryDir dir;
    {
        // There is no sync here: the value reaches the file only through QSettings writing when
        // the object is destroyed at the end of the block.
        IniSettings ini(dir.path());
        ini.settings().setValue(u"OAuth/GoogleClientSecret"_s, u"GOCSPX-tajne"_s);
    }
    const QString path = dir.filePath(u"posterak.ini"_s);
    QVERIFY(testing::readFile(path).contains("GOCSPX-tajne"));
    QCOMPARE(modeOf(path), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

void TestIniSettings::existingModeKept()
{
#if !defined(Q_OS_UNIX)
    QSKIP("Windows has no file modes: who may read a file is its ACL");
#endif
    QTemporaryDir dir;
    const QString path = dir.filePath(u"posterak.ini"_s);
    QVERIFY(testing::writeFile(path, "[a]\nb=1\n"));
    // Group read is added so that a mode other than the private one can be told apart after the
    // sync.
    QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup));
    IniSettings ini(dir.path());
    QCOMPARE(ini.settings().value(u"a/b"_s).toInt(), 1);
    ini.settings().setValue(u"a/c"_s, 2);
    QVERIFY_OK(ini.sync());
    QCOMPARE(modeOf(path), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup);
}

void TestIniSettings::unwritableFolderIsAnError()
{
    ImmutableFolder folder;
    // lock fails where the immutable attribute cannot be set, and the test then skips instead of
    // failing.
    if (!folder.lock()) {
        QSKIP("chattr +i is not available here");
    }
    IniSettings ini(folder.path());
    ini.settings().setValue(u"a/b"_s, 1);
    const Result<void> synced = ini.sync();
    QVERIFY(!synced.ok());
    QCOMPARE(synced.error().code, ErrorCode::FileNotWritten);
}

} // namespace posterak

QTEST_GUILESS_MAIN(posterak::TestIniSettings)
#include "tst_inisettings.moc"
