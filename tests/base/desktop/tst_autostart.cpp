/*
 * Checks AutostartEntry, which writes, reads and removes the desktop file that starts the program
 * at login. Most checks read the written Exec line back through GLib's key-file and shell-split
 * readers (execArguments), so an odd program path must come back as the same single argument
 * followed by "noshow". Other checks cover registration read from a file, removal, refusal of
 * control characters and relative paths, write errors that name the folder, and the file's
 * location under XDG_CONFIG_HOME.
 */
#include "ResultCheck.h"
#include "TestFiles.h"
#include "base/desktop/AutostartEntry.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <glib.h>

using namespace Qt::StringLiterals;

namespace posterak {

using testing::readFile;

namespace {

// The command line a desktop reads from an entry, by GLib's own readers: the key file undoes the string
// escapes, the shell-style split undoes the quoting, and each "%%" in an argument stands for "%".
QStringList execArguments(const QByteArray& entry)
{
    // Any step that fails (unreadable key file, no Exec key, bad quoting) leaves the list empty,
    // so the caller's comparison fails instead of crashing.
    QStringList arguments;
    GKeyFile* file = g_key_file_new();
    gchar* exec = nullptr;
    if (g_key_file_load_from_data(file, entry.constData(), entry.size(), G_KEY_FILE_NONE, nullptr)) {
        exec = g_key_file_get_string(file, "Desktop Entry", "Exec", nullptr);
    }
    gchar** argv = nullptr;
    if (exec != nullptr && g_shell_parse_argv(exec, nullptr, &argv, nullptr)) {
        for (gchar** argument = argv; *argument != nullptr; ++argument) {
            // Each "%%" is undone after the split, e.g. "/opt/100%%/posterak" gives
            // "/opt/100%/posterak".
            arguments.append(QString::fromUtf8(*argument).replace(u"%%"_s, u"%"_s));
        }
    }
    // GLib's free functions accept null, so this cleanup runs whatever step failed above.
    g_strfreev(argv);
    g_free(exec);
    g_key_file_free(file);
    return arguments;
}

} // namespace

class TestAutostart : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void programPathInExec_data();
    void programPathInExec();
    void dataDirInExec_data();
    void dataDirInExec();
    void registered_data();
    void registered();
    void removal();
    void unwritablePath();
    void entry();
    void writtenTwiceIsOneEntry();
    void folderCannotBeMade();
    void pathMustBeAbsolute();
    void followsXdgConfigHome();
};

void TestAutostart::programPathInExec_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("exec"); // the Exec argument as it stands in the file

    // A path with no reserved character goes into Exec bare.
    QTest::newRow("plain") << u"/usr/bin/posterak"_s << u"/usr/bin/posterak"_s;
    QTest::newRow("Czech letters") << u"/opt/Pošta/posterak"_s << u"/opt/Pošta/posterak"_s;
    // A blank would split the path, so the whole argument is put in double quotes.
    QTest::newRow("blank") << u"/opt/Moje programy/posterak"_s << u"\"/opt/Moje programy/posterak\""_s;
    // A percent sign is doubled even without quotes, since a single one would start a field code.
    QTest::newRow("percent") << u"/opt/100%/posterak"_s << u"/opt/100%%/posterak"_s;
    QTest::newRow("percent and blank") << u"/opt/a b%f/posterak"_s << u"\"/opt/a b%%f/posterak\""_s;
    // Four backslashes and "\\$" are the Desktop Entry Specification's own examples of a literal backslash and dollar
    // sign.
    QTest::newRow("backslash") << u"/opt/a\\b/posterak"_s << u"\"/opt/a\\\\\\\\b/posterak\""_s;
    // The file holds two backslashes before "$": the key file turns them into one, and the
    // shell-style split then reads "\$" as a plain dollar sign.
    QTest::newRow("dollar") << u"/opt/$HOME/posterak"_s << u"\"/opt/\\\\$HOME/posterak\""_s;
    // The same two stages turn the file's two backslashes and a quote into a bare double quote
    // inside the argument.
    QTest::newRow("double quote") << u"/opt/a\"b/posterak"_s << u"\"/opt/a\\\\\"b/posterak\""_s;
    QTest::newRow("backtick") << u"/opt/a`b/posterak"_s << u"\"/opt/a\\\\`b/posterak\""_s;
    // A single quote needs no escape inside double quotes, but it still makes the argument quoted.
    QTest::newRow("single quote") << u"/opt/it's/posterak"_s << u"\"/opt/it's/posterak\""_s;
    QTest::newRow("shell characters") << u"/opt/a;b&c|d<e>f~g*h?i#j(k)/posterak"_s
                                      << u"\"/opt/a;b&c|d<e>f~g*h?i#j(k)/posterak\""_s;
    // A tab is written as the key file's "\t" escape inside the quotes, and the key-file reader
    // turns it back into a tab.
    QTest::newRow("tab") << u"/opt/a\tb/posterak"_s << u"\"/opt/a\\tb/posterak\""_s;
    QTest::newRow("line feed") << u"/opt/a\nb/posterak"_s << u"\"/opt/a\\nb/posterak\""_s;
}

void TestAutostart::programPathInExec()
{
    QFETCH(QString, path);
    QFETCH(QString, exec);

    QCOMPARE(AutostartEntry::execArgument(path), exec);
    const std::optional<QByteArray> entry = AutostartEntry::content(path);
    QVERIFY(entry);
    // The parsed command must be exactly the path and "noshow", proving the quoting and escapes
    // round-trip.
    QCOMPARE(execArguments(*entry), (QStringList{path, u"noshow"_s}));
}

void TestAutostart::dataDirInExec_data()
{
    QTest::addColumn<QString>("dataDir");

    QTest::newRow("plain") << u"/home/jana/posta"_s;
    QTest::newRow("Czech letters and a blank") << u"/home/jana/Moje pošta"_s;
    // This folder holds a dollar sign, a percent sign, a double quote and a backtick, each escaped
    // differently.
    QTest::newRow("shell and field characters") << u"/data/$HOME/100%/a\"b`c"_s;
}

// The started copy gets the folder as one argument of env, whatever characters it holds.
void TestAutostart::dataDirInExec()
{
    QFETCH(QString, dataDir);

    const QString program = u"/opt/Moje programy/posterak"_s;
    const std::optional<QByteArray> entry = AutostartEntry::content(program, dataDir);
    QVERIFY(entry);
    // The folder reaches the program through env as a single "POSTERAK_DATA_DIR=…" argument, ahead
    // of the program path.
    QCOMPARE(execArguments(*entry), (QStringList{u"env"_s, u"POSTERAK_DATA_DIR="_s + dataDir, program, u"noshow"_s}));
}

void TestAutostart::registered_data()
{
    QTest::addColumn<QByteArray>("entry");
    QTest::addColumn<bool>("registered");

    // A plain path can always be written, so the returned value is dereferenced without a check.
    const QByteArray written = *AutostartEntry::content(u"/usr/bin/posterak"_s);
    QTest::newRow("as written") << written << true;
    // The entry stays on disk, but its enabled flag set to false means it does not count as
    // registered.
    QTest::newRow("switched off in the desktop's settings")
        << QByteArray(written).replace("X-GNOME-Autostart-enabled=true", "X-GNOME-Autostart-enabled=false") << false;
    QTest::newRow("hidden") << written + "Hidden=true\n" << false;
    // A Link entry has no Exec, so it is not an application entry.
    QTest::newRow("no application") << "[Desktop Entry]\nType=Link\nURL=https://example.cz/\n"_ba << false;
    QTest::newRow("missing") << QByteArray() << false;
}

void TestAutostart::registered()
{
    QFETCH(QByteArray, entry);
    QFETCH(bool, registered);

    QTemporaryDir dir;
    const QString entryPath = dir.filePath(u"posterak.desktop"_s);
    // An empty row means no file is written at all.
    if (!entry.isEmpty()) {
        QVERIFY(testing::writeFile(entryPath, entry));
    }
    QCOMPARE(AutostartEntry::isRegistered(entryPath), registered);
}

void TestAutostart::removal()
{
    QTemporaryDir dir;
    // The autostart folder does not exist yet, so write must create it first.
    const QString entryPath = dir.filePath(u"autostart/posterak.desktop"_s);
    QVERIFY_OK(AutostartEntry::write(entryPath, u"/usr/bin/posterak"_s));
    QVERIFY(AutostartEntry::isRegistered(entryPath));

    QVERIFY_OK(AutostartEntry::remove(entryPath));
    QVERIFY(!QFile::exists(entryPath));
    QVERIFY(!AutostartEntry::isRegistered(entryPath));
    // Gone already is what was asked for.
    QVERIFY_OK(AutostartEntry::remove(entryPath));

    // A folder where the entry should be cannot be removed as one; the user is told where.
    QVERIFY(QDir().mkpath(entryPath + u"/inside"_s));
    // A folder standing at the entry's path makes removal fail, and the error text holds the path
    // in native separators.
    const Result<void> removed = AutostartEntry::remove(entryPath);
    QVERIFY(!removed.ok());
    QCOMPARE(removed.error().code, ErrorCode::FileNotRemoved);
    QVERIFY2(removed.error().text.contains(QDir::toNativeSeparators(entryPath)), qPrintable(removed.error().text));
}

void TestAutostart::unwritablePath()
{
    QTemporaryDir dir;
    const QString entryPath = dir.filePath(u"autostart/posterak.desktop"_s);
    // Each string literal is split so that the hex escape stops before "b"; otherwise "b", a hex
    // digit, would become part of the escaped value. Control characters are refused by all three
    // functions.
    QVERIFY(!AutostartEntry::execArgument(u"/opt/a\x01"_s
                                          "b"_s));
    QVERIFY(!AutostartEntry::content(u"/opt/a\x7f"_s
                                     "b"_s));
    const Result<void> written = AutostartEntry::write(entryPath, u"/opt/a\x1b"_s
                                                                  "b/posterak"_s);
    QVERIFY(!written.ok());
    QCOMPARE(written.error().code, ErrorCode::InvalidInput);
    QVERIFY(written.error().text.contains(u"řídicí znaky"_s));
    // The refused write leaves no file behind.
    QVERIFY(!QFile::exists(entryPath));
}

void TestAutostart::entry()
{
    QTemporaryDir dir;
    const QString entryPath = dir.filePath(u"autostart/posterak.desktop"_s);
    QVERIFY_OK(AutostartEntry::write(entryPath, u"/usr/bin/posterak"_s));
    // The exact bytes are checked, key order and final line break included.
    QCOMPARE(readFile(entryPath), QByteArray("[Desktop Entry]\n"
                                             "Type=Application\n"
                                             "Name=POP3 Posterak\n"
                                             "Exec=/usr/bin/posterak noshow\n"
                                             "X-GNOME-Autostart-enabled=true\n"));
}

void TestAutostart::writtenTwiceIsOneEntry()
{
    QTemporaryDir dir;
    const QString entryPath = dir.filePath(u"autostart/posterak.desktop"_s);
    const QString program = u"/opt/Moje programy/posterak"_s;
    QVERIFY_OK(AutostartEntry::write(entryPath, program));
    const QByteArray first = readFile(entryPath);
    QVERIFY_OK(AutostartEntry::write(entryPath, program));

    // Hidden files are listed too, so a leftover temporary file from the second write would also
    // show up here.
    QCOMPARE(QDir(dir.filePath(u"autostart"_s)).entryList(QDir::Files | QDir::Hidden),
             QStringList{u"posterak.desktop"_s});
    QCOMPARE(readFile(entryPath), first);
    QCOMPARE(execArguments(first), (QStringList{program, u"noshow"_s}));
}

// Root may write anywhere the mode bits forbid, so a file stands where the folder should be.
void TestAutostart::folderCannotBeMade()
{
    QTemporaryDir dir;
    // A plain file named autostart blocks the folder from being created.
    QVERIFY(testing::writeFile(dir.filePath(u"autostart"_s), {}));

    const Result<void> written =
        AutostartEntry::write(dir.filePath(u"autostart/posterak.desktop"_s), u"/usr/bin/posterak"_s);
    QVERIFY(!written.ok());
    QCOMPARE(written.error().code, ErrorCode::FileNotWritten);
    QVERIFY(written.error().text.contains(QDir::toNativeSeparators(dir.filePath(u"autostart"_s))));
    // The failed write must leave the blocking file as it was.
    QVERIFY(QFileInfo(dir.filePath(u"autostart"_s)).isFile());
}

void TestAutostart::pathMustBeAbsolute()
{
    QTemporaryDir dir;
    const QString entryPath = dir.filePath(u"autostart/posterak.desktop"_s);
    // An empty path, a bare name and a relative path are each refused, and none of them leaves a
    // file.
    for (const QString& program : {QString(), u"posterak"_s, u"bin/posterak"_s}) {
        QVERIFY2(!AutostartEntry::write(entryPath, program).ok(), qPrintable(program));
    }
    QVERIFY(!QFile::exists(entryPath));
}

void TestAutostart::followsXdgConfigHome()
{
    QTemporaryDir dir;
    // QFile::encodeName gives the path in the bytes the file system expects.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.path()));
    QCOMPARE(AutostartEntry::filePath(), dir.filePath(u"autostart/posterak.desktop"_s));
    qunsetenv("XDG_CONFIG_HOME");
    // With XDG_CONFIG_HOME unset, the entry falls back to .config under the home folder.
    QCOMPARE(AutostartEntry::filePath(), QDir::homePath() + u"/.config/autostart/posterak.desktop"_s);
}

} // namespace posterak

QTEST_GUILESS_MAIN(posterak::TestAutostart)
#include "tst_autostart.moc"
