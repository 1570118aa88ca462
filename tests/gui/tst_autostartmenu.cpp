#include "RecordingTrayPort.h"
#include "gui/common/MessageBox.h"
#include "gui/main/Posterak.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace posterak {

namespace {

const QString TITLE = u"Spuštění při startu"_s;
const QString CONFIRMATION = u"Od této chvíle se bude POP3 Posterak spouštět při každém startu Windows."_s;

} // namespace

// The menu command "Spouštět po startu Windows" of the main window, with the desktop's configuration folder
// in a temporary folder.
class TestAutostartMenu : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_data;
    QTemporaryDir m_config;

    void runCommand()
    {
        RecordingTrayPort port;
        Posterak main({}, &port);
        main.setTrayAvailability([] { return true; });
        MessageBox::setNextAnswer(QMessageBox::Ok);
        main.findChild<QAction*>(u"mnu_runatstart"_s)->trigger();
    }

    QString entryPath() const { return m_config.filePath(u"autostart/posterak.desktop"_s); }

private Q_SLOTS:
    void init()
    {
        qputenv("POSTERAK_DATA_DIR", QFile::encodeName(m_data.path()));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
        MessageBox::clearLastShown();
    }

    void cleanup()
    {
        QDir(m_config.filePath(u"autostart"_s)).removeRecursively();
        QFile::remove(m_config.filePath(u"autostart"_s));
    }

    void confirmsEntry()
    {
        for (int time = 1; time <= 2; ++time) {
            runCommand();
            const std::optional<MessageBox::Shown> shown = MessageBox::lastShown();
            QVERIFY(shown);
            QCOMPARE(shown->icon, QMessageBox::Information);
            QCOMPARE(shown->caption, TITLE);
            QCOMPARE(shown->text, CONFIRMATION);
            QCOMPARE(shown->buttons, QMessageBox::Ok);
        }
        QCOMPARE(QDir(m_config.filePath(u"autostart"_s)).entryList(QDir::Files), QStringList{u"posterak.desktop"_s});
        QFile entry(entryPath());
        QVERIFY(entry.open(QIODevice::ReadOnly));
        // The running program's own path (the test's, a plain one) starts hidden.
        QVERIFY(entry.readAll().contains("\nExec=" + QFile::encodeName(QCoreApplication::applicationFilePath()) +
                                         " noshow\n"));
    }

    // Root may write anywhere the mode bits forbid, so a file stands where the folder should be.
    void failureReplacesConfirmation()
    {
        QFile blocker(m_config.filePath(u"autostart"_s));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();

        runCommand();
        const std::optional<MessageBox::Shown> shown = MessageBox::lastShown();
        QVERIFY(shown);
        QCOMPARE(shown->icon, QMessageBox::Warning);
        QCOMPARE(shown->caption, TITLE);
        QVERIFY(shown->text.contains(QDir::toNativeSeparators(m_config.filePath(u"autostart"_s))));
        QVERIFY(!shown->text.contains(CONFIRMATION));
        QVERIFY(QFileInfo(m_config.filePath(u"autostart"_s)).isFile());
    }
};

} // namespace posterak

QTEST_MAIN(posterak::TestAutostartMenu)
#include "tst_autostartmenu.moc"
