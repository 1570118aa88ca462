/*
 * Checks DesktopEntry's three static parts. splitExec turns an Exec value into a program and its
 * arguments, dropping field codes and refusing anything that cannot be split. parse reads the
 * type, Exec and Hidden keys from a file's main group. locate resolves a desktop file ID through
 * XDG_DATA_HOME and then XDG_DATA_DIRS, set here to folders in a temporary directory.
 */
#include "TestFiles.h"
#include "base/desktop/DesktopEntry.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace posterak;

class TestDesktopEntry : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void splitExec_data();
    void splitExec();
    void parse_data();
    void parse();
    void locate_data();
    void locate();
};

void TestDesktopEntry::splitExec_data()
{
    QTest::addColumn<QString>("exec");
    QTest::addColumn<QStringList>("command"); // empty: refused

    // A field code is removed entirely and leaves no argument behind.
    QTest::newRow("url field code dropped") << u"thunderbird %u"_s << QStringList{u"thunderbird"_s};
    QTest::newRow("every field code dropped")
        << u"mailer %U %f %F %i %c %k %d %D %n %N %v %m -x"_s << QStringList{u"mailer"_s, u"-x"_s};
    // Inside an argument only the code itself goes, so "--compose=%u" becomes "--compose=".
    QTest::newRow("field code inside an argument")
        << u"mailer --compose=%u"_s << QStringList{u"mailer"_s, u"--compose="_s};
    QTest::newRow("double percent is a percent sign")
        << u"mailer --rate=100%%"_s << QStringList{u"mailer"_s, u"--rate=100%"_s};
    QTest::newRow("runs of blanks separate once")
        << u"  mailer \t -a   -b  "_s << QStringList{u"mailer"_s, u"-a"_s, u"-b"_s};
    QTest::newRow("quoted program with a space")
        << u"\"/opt/Moje Posta/posta\" -P %u"_s << QStringList{u"/opt/Moje Posta/posta"_s, u"-P"_s};
    // Inside double quotes, a backslash makes a following quote, backtick, dollar sign or
    // backslash literal.
    QTest::newRow("escapes inside quotes") << uR"(sh -c "echo \"a\" \`b\` \$HOME \\ end")"_s
                                           << QStringList{u"sh"_s, u"-c"_s, uR"(echo "a" `b` $HOME \ end)"_s};
    QTest::newRow("quotes join with neighbours")
        << u"mailer --name=\"A B\"x"_s << QStringList{u"mailer"_s, u"--name=A Bx"_s};
    // Unlike runs of blanks, a quoted empty string is a real, empty argument.
    QTest::newRow("explicit empty argument kept")
        << u"mailer \"\" -x"_s << QStringList{u"mailer"_s, QString(), u"-x"_s};
    // No shell is involved, so ";", "|", "~" and "$(…)" are passed through as ordinary text.
    QTest::newRow("shell characters stay literal")
        << u"mailer ;rm -rf ~ |cat $(id)"_s
        << QStringList{u"mailer"_s, u";rm"_s, u"-rf"_s, u"~"_s, u"|cat"_s, u"$(id)"_s};
    QTest::newRow("unterminated quote refused") << u"mailer \"-x"_s << QStringList{};
    // Once the field codes are dropped nothing is left, so there is no program to run.
    QTest::newRow("nothing but field codes refused") << u"%u %U"_s << QStringList{};
    QTest::newRow("empty refused") << QString() << QStringList{};
    QTest::newRow("empty program refused") << u"\"\" -x"_s << QStringList{};
}

void TestDesktopEntry::splitExec()
{
    QFETCH(QString, exec);
    QFETCH(QStringList, command);

    const std::optional<QStringList> split = DesktopEntry::splitExec(exec);
    // An empty expected list means refusal; if a refused value was split anyway, the arguments are
    // printed joined by "|".
    if (command.isEmpty()) {
        QVERIFY2(!split, qPrintable(split.value_or(QStringList{}).join(u'|')));
    } else {
        QVERIFY(split);
        QCOMPARE(*split, command);
    }
}

void TestDesktopEntry::parse_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("exec");
    QTest::addColumn<bool>("application");
    QTest::addColumn<bool>("hidden");

    QTest::newRow("plain entry") << "[Desktop Entry]\nType=Application\nName=Pošta\nExec=posta %u\n"_ba << u"posta %u"_s
                                 << true << false;
    // Comment lines, CR LF line ends and blanks around the equals sign are all accepted.
    QTest::newRow("CR LF, comments, blanks round the equals sign")
        << "# a comment\r\n[Desktop Entry]\r\nType = Application\r\nExec = posta -x\r\n"_ba << u"posta -x"_s << true
        << false;
    // Only the [Desktop Entry] group counts, so the Exec keys of action groups before and after it
    // are ignored.
    QTest::newRow("other groups ignored")
        << "[Desktop Action compose]\nExec=posta --compose\n[Desktop Entry]\nType=Application\nExec=posta\n"
           "[Desktop Action other]\nExec=jina\n"_ba
        << u"posta"_s << true << false;
    QTest::newRow("localized key is not the Exec key")
        << "[Desktop Entry]\nType=Application\nExec[cs]=jina\nExec=posta\n"_ba << u"posta"_s << true << false;
    // The file holds four backslashes and "\s": parse undoes only the key file's escapes, giving
    // two backslashes and a space, and leaves the quotes for splitExec.
    QTest::newRow("string escapes before the quoting")
        << "[Desktop Entry]\nType=Application\nExec=\"/opt/a\\\\\\\\b/posta\"\\s-x\n"_ba
        << u"\"/opt/a\\\\b/posta\" -x"_s << true << false;
    QTest::newRow("hidden entry") << "[Desktop Entry]\nType=Application\nExec=posta\nHidden=true\n"_ba << u"posta"_s
                                  << true << true;
    // A Link entry yields no Exec and does not count as an application.
    QTest::newRow("link, not an application")
        << "[Desktop Entry]\nType=Link\nURL=https://example.cz\n"_ba << QString() << false << false;
    // Keys before any group header belong to no group, so nothing is read from them.
    QTest::newRow("no main group") << "Type=Application\nExec=posta\n"_ba << QString() << false << false;
}

void TestDesktopEntry::parse()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, exec);
    QFETCH(bool, application);
    QFETCH(bool, hidden);

    const DesktopEntry entry = DesktopEntry::parse(file);
    QCOMPARE(entry.exec(), exec);
    QCOMPARE(entry.isApplication(), application);
    QCOMPARE(entry.isHidden(), hidden);
}

void TestDesktopEntry::locate_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("found"); // relative to the data folder; empty: none

    // The same ID exists under both folders; the one under XDG_DATA_HOME wins.
    QTest::newRow("user's own entry first") << u"posta.desktop"_s << u"home/applications/posta.desktop"_s;
    QTest::newRow("system entry") << u"jina.desktop"_s << u"system/applications/jina.desktop"_s;
    // A dash in the ID may stand for a folder, so "kde-kposta.desktop" is found as
    // kde/kposta.desktop.
    QTest::newRow("dash standing for a folder")
        << u"kde-kposta.desktop"_s << u"system/applications/kde/kposta.desktop"_s;
    QTest::newRow("missing") << u"nikde.desktop"_s << QString();
    // A path that climbs out of the applications folder is refused.
    QTest::newRow("path climbing out refused") << u"../secret.desktop"_s << QString();
    QTest::newRow("slash refused") << u"applications/posta.desktop"_s << QString();
    QTest::newRow("hidden file refused") << u".posta.desktop"_s << QString();
    QTest::newRow("not a desktop file") << u"posta.sh"_s << QString();
    // A line break is refused, whether it ends the ID or starts a second name.
    QTest::newRow("trailing line break refused") << u"posta.desktop\n"_s << QString();
    QTest::newRow("second line of output refused") << u"posta.desktop\njina.desktop"_s << QString();
}

void TestDesktopEntry::locate()
{
    QFETCH(QString, id);
    QFETCH(QString, found);

    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QDir dir(root.path());
    // home/secret.desktop sits where "../secret.desktop" would lead from home/applications, so a
    // locate that let the ID climb out would find it.
    const QStringList files{u"home/applications/posta.desktop"_s,
                            u"system/applications/posta.desktop"_s,
                            u"system/applications/jina.desktop"_s,
                            u"system/applications/kde/kposta.desktop"_s,
                            u"home/secret.desktop"_s,
                            u"home/applications/.posta.desktop"_s,
                            u"home/applications/posta.sh"_s};
    for (const QString& name : files) {
        QVERIFY(testing::writeFile(dir.filePath(name), {}));
    }
    // Both search roots point into the temporary directory, so the user's real entries play no
    // part.
    qputenv("XDG_DATA_HOME", dir.filePath(u"home"_s).toLocal8Bit());
    qputenv("XDG_DATA_DIRS", dir.filePath(u"system"_s).toLocal8Bit());

    // An empty expected path means locate must return an empty string.
    QCOMPARE(DesktopEntry::locate(id), found.isEmpty() ? QString() : dir.filePath(found));
}

QTEST_GUILESS_MAIN(TestDesktopEntry)
#include "tst_desktopentry.moc"
