#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace posterak {

namespace {

// Runs a copy of the probe from `folder` (or the built one) and returns the folder it chose.
QString chosenFolder(const QString& folder, const QProcessEnvironment& environment)
{
    QString probe = QStringLiteral(DATADIR_PROBE);
    if (!folder.isEmpty()) {
        // Under its own name: Windows starts only a file named .exe.
        const QString copy = folder + u'/' + QFileInfo(probe).fileName();
        if (!QFile::copy(probe, copy)) {
            return u"<copy failed>"_s;
        }
        probe = copy;
    }
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(probe, {});
    if (!process.waitForFinished(30000) || process.exitCode() != 0) {
        return u"<probe failed>"_s;
    }
    return QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
}

QProcessEnvironment environmentWithout(const QString& variable)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(variable);
    return environment;
}

} // namespace

class TestDataDir : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void environmentVariableWins();
    void writableExecutableFolder();
    void sharedFolderFallsBackToConfigHome();
    void installedCopyUsesConfigHome();
    void programFilesUsesAppData();
};

void TestDataDir::environmentVariableWins()
{
    QTemporaryDir data;
    QTemporaryDir executableFolder;
    QVERIFY(QFile::setPermissions(executableFolder.path(),
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"POSTERAK_DATA_DIR"_s, data.path());
    QCOMPARE(chosenFolder(executableFolder.path(), environment), data.path());
}

void TestDataDir::writableExecutableFolder()
{
    QTemporaryDir executableFolder;
    QVERIFY(QFile::setPermissions(executableFolder.path(),
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    QCOMPARE(chosenFolder(executableFolder.path(), environmentWithout(u"POSTERAK_DATA_DIR"_s)),
             executableFolder.path());
}

// A folder anyone may write to is no place for passwords: the per-user folder is made, private to its owner.
void TestDataDir::sharedFolderFallsBackToConfigHome()
{
#if defined(Q_OS_WIN)
    QSKIP("Windows folders have no bit for everyone's write permission");
#endif
    QTemporaryDir executableFolder;
    QVERIFY(QFile::setPermissions(executableFolder.path(), QFileDevice::Permissions(0x7777) /* rwx for everyone */));
    QTemporaryDir configHome;
    QProcessEnvironment environment = environmentWithout(u"POSTERAK_DATA_DIR"_s);
    environment.insert(u"XDG_CONFIG_HOME"_s, configHome.path() + u"/nested"_s);

    const QString expected = configHome.path() + u"/nested/posterak"_s;
    QCOMPARE(chosenFolder(executableFolder.path(), environment), expected);
    const QFileInfo created(expected);
    QVERIFY(created.isDir());
    const QFileDevice::Permissions permissions = created.permissions();
    QVERIFY(permissions.testFlags(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    QVERIFY(!(permissions & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                             QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther)));
}

// An installed copy (bin/ beside share/posterak/) is no portable copy, even for root, who may write to /usr/bin.
void TestDataDir::installedCopyUsesConfigHome()
{
#if defined(Q_OS_WIN)
    QSKIP("an installed copy on Windows is one under Program Files (programFilesUsesAppData)");
#endif
    QTemporaryDir prefix;
    QVERIFY(QDir(prefix.path()).mkpath(u"bin"_s));
    QVERIFY(QDir(prefix.path()).mkpath(u"share/posterak"_s));
    QTemporaryDir configHome;
    QProcessEnvironment environment = environmentWithout(u"POSTERAK_DATA_DIR"_s);
    environment.insert(u"XDG_CONFIG_HOME"_s, configHome.path());
    QCOMPARE(chosenFolder(prefix.path() + u"/bin"_s, environment), configHome.path() + u"/posterak"_s);
}

// A copy installed under Program Files keeps its files in the user's roaming profile, even where the user may write
// to its folder (an administrator, or Wine).
void TestDataDir::programFilesUsesAppData()
{
#if !defined(Q_OS_WIN)
    QSKIP("Program Files is Windows'");
#else
    const QString programFiles = QDir::fromNativeSeparators(qEnvironmentVariable("ProgramW6432"));
    QVERIFY(QFileInfo(programFiles).isDir());
    QTemporaryDir installed(programFiles + u"/posterak-test-XXXXXX"_s);
    QVERIFY(installed.isValid());
    const QString appData = QDir::fromNativeSeparators(qEnvironmentVariable("APPDATA"));
    QCOMPARE(chosenFolder(installed.path(), environmentWithout(u"POSTERAK_DATA_DIR"_s)), appData + u"/Posterak"_s);
    QVERIFY(QFileInfo(appData + u"/Posterak"_s).isDir());
#endif
}

} // namespace posterak

QTEST_GUILESS_MAIN(posterak::TestDataDir)
#include "tst_datadir.moc"
