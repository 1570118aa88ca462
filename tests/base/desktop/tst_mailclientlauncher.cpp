/*
 * Drives MailClientLauncher against the real xdg-mime. initTestCase writes two shell scripts into
 * bin once. Each handOver row then rewrites mimeapps.list, optionally writes an entry for the
 * first script, starts the launcher and waits for its single finished signal (a success flag and a
 * problem text). On success it reads the arguments the script wrote to its mark file; otherwise it
 * checks that no script ran.
 */
#include "PrivateDesktop.h"
#include "TestFiles.h"
#include "base/desktop/MailClientLauncher.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace posterak;

// Runs the real xdg-mime against a private desktop: a temporary XDG_CONFIG_HOME with mimeapps.list and
// a temporary XDG_DATA_HOME with the stand-in client's desktop entry.
class TestMailClientLauncher : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void handOver_data();
    void handOver();
    void missingQueryProgram();

private:
    // This temporary folder holds bin, config and data for every test and lasts as long as the
    // test object.
    QTemporaryDir m_root;
};

void TestMailClientLauncher::initTestCase()
{
    QVERIFY(m_root.isValid());
    const QDir dir(m_root.path());
    testing::usePrivateDesktop(m_root.path());
    // The script writes each argument on its own line to mark.tmp and then renames it to mark, so
    // the test never reads a half-written file.
    QVERIFY(testing::writeFile(dir.filePath(u"bin/standin.sh"_s),
                               "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$(dirname \"$0\")/mark.tmp\"\n"
                               "mv \"$(dirname \"$0\")/mark.tmp\" \"$(dirname \"$0\")/mark\"\n"));
    // The script names an interpreter that does not exist, so starting it fails.
    QVERIFY(testing::writeFile(dir.filePath(u"bin/broken.sh"_s), "#!/no/such/interpreter\n"));
    for (const QString& script : {u"bin/standin.sh"_s, u"bin/broken.sh"_s}) {
        // Without the owner's execute bit neither script could be run.
        QVERIFY(QFile::setPermissions(dir.filePath(script), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
}

void TestMailClientLauncher::handOver_data()
{
    QTest::addColumn<QByteArray>("handler"); // the desktop file ID in mimeapps.list; empty: none
    QTest::addColumn<QByteArray>("exec");    // the stand-in's Exec line; empty: no entry written
    QTest::addColumn<QString>("problem");    // empty: started
    QTest::addColumn<QStringList>("arguments");

    // This text is expected whenever no usable mail client is found.
    const QString none = u"Není nastaven žádný výchozí poštovní program."_s;
    QTest::newRow("registered client starts without an address")
        << "standin.desktop"_ba
        << "@BIN@/standin.sh --check-mail %u"_ba << QString() << QStringList{u"--check-mail"_s};
    QTest::newRow("quoted arguments reach the client whole")
        << "standin.desktop"_ba
        << "@BIN@/standin.sh \"a b\" %U"_ba << QString() << QStringList{u"a b"_s};
    QTest::newRow("no client registered") << QByteArray() << QByteArray() << none << QStringList{};
    QTest::newRow("registered entry missing") << "gone.desktop"_ba << QByteArray() << none << QStringList{};
    // The unterminated quote makes the Exec value unsplittable, which counts as having no client.
    QTest::newRow("entry with a broken Exec") << "standin.desktop"_ba
                                              << "@BIN@/standin.sh \"-x"_ba << none << QStringList{};
    // xdg-mime itself passes over an entry whose program is not there.
    QTest::newRow("registered client's program missing") << "standin.desktop"_ba
                                                         << "@BIN@/no-such-client %u"_ba << none << QStringList{};
    QTest::newRow("client that cannot start")
        << "standin.desktop"_ba
        << "@BIN@/broken.sh"_ba << u"Poštovní program se nepodařilo spustit."_s << QStringList{};
}

void TestMailClientLauncher::handOver()
{
    QFETCH(QByteArray, handler);
    QFETCH(QByteArray, exec);
    QFETCH(QString, problem);
    QFETCH(QStringList, arguments);

    const QDir dir(m_root.path());
    const QString mark = dir.filePath(u"bin/mark"_s);
    // Files left by the previous row are removed first, so an old mark or entry cannot pass this
    // row.
    QFile::remove(mark);
    QFile::remove(dir.filePath(u"data/applications/standin.desktop"_s));
    QVERIFY(testing::writeFile(dir.filePath(u"config/mimeapps.list"_s),
                               handler.isEmpty()
                                   ? "[Default Applications]\n"_ba
                                   : "[Default Applications]\nx-scheme-handler/mailto=" + handler + "\n"));
    if (!exec.isEmpty()) {
        // @BIN@ is replaced with the real bin folder, since the path is known only at run time.
        exec.replace("@BIN@", dir.filePath(u"bin"_s).toUtf8());
        QVERIFY(testing::writeFile(dir.filePath(u"data/applications/standin.desktop"_s),
                                   "[Desktop Entry]\nType=Application\nName=Stand-in\nExec=" + exec + "\n"));
    }

    MailClientLauncher launcher;
    QSignalSpy finished(&launcher, &MailClientLauncher::finished);
    launcher.start();
    QVERIFY(launcher.isRunning());
    // Waiting twice the query timeout leaves room for a query that runs out of time and still
    // reports.
    QVERIFY(finished.wait(MailClientLauncher::QUERY_TIMEOUT_MS * 2));
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0).at(0).toBool(), problem.isEmpty());
    QCOMPARE(finished.at(0).at(1).toString(), problem);
    QVERIFY(!launcher.isRunning());
    if (problem.isEmpty()) {
        // The script writes its mark after finished is sent, so the check retries until the file
        // appears.
        QTRY_VERIFY(QFile::exists(mark));
        QFile file(mark);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts), arguments);
    } else {
        // The 200 ms wait gives a client that was wrongly started time to leave its mark.
        QTest::qWait(200);
        QVERIFY(!QFile::exists(mark));
    }
}

void TestMailClientLauncher::missingQueryProgram()
{
    MailClientLauncher launcher;
    // The query program does not exist, so the launcher must report failure; its message starts
    // with the no-client text and may say more.
    launcher.setQueryCommand(QDir(m_root.path()).filePath(u"bin/no-xdg-mime"_s), {});
    QSignalSpy finished(&launcher, &MailClientLauncher::finished);
    launcher.start();
    QVERIFY(finished.wait());
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0).at(0).toBool(), false);
    QVERIFY(finished.at(0).at(1).toString().startsWith(u"Není nastaven žádný výchozí poštovní program."_s));
}

QTEST_GUILESS_MAIN(TestMailClientLauncher)
#include "tst_mailclientlauncher.moc"
