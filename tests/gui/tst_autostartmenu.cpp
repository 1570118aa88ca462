#include "EnglishTexts.h"
#include "MainWindowFixture.h"
#include "TestFiles.h"
#include "gui/common/MessageBox.h"
#include "gui/main/Posterak.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace posterak {

namespace {

const QString TITLE = u"Spuštění při startu"_s;
const QString CONFIRMATION = u"Od této chvíle se bude POP3 Posterak spouštět při každém přihlášení."_s;
const QString REMOVED = u"POP3 Posterak se už nebude spouštět po přihlášení."_s;

} // namespace

// The menu command "Spouštět po přihlášení" of the main window, with the desktop's configuration folder
// in a temporary folder: a check mark while the autostart entry is there, a click that adds or removes it.
class TestAutostartMenu : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_config;

    // The command as the user meets it: the menu opens (and sets the check mark), the item is chosen.
    // Returns whether the item shows a check mark afterwards.
    static bool runCommand(testing::MainWindowFixture& f)
    {
        Posterak& main = f.makeWindow();
        Q_EMIT main.findChild<QMenu*>(u"mnusetup"_s)->aboutToShow();
        auto* item = main.findChild<QAction*>(u"mnu_runatstart"_s);
        MessageBox::setNextAnswer(QMessageBox::Ok);
        item->trigger();
        return item->isChecked();
    }

    QString entryPath() const { return m_config.filePath(u"autostart/posterak.desktop"_s); }

private Q_SLOTS:
    void init()
    {
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
        MessageBox::clearLastShown();
    }

    void cleanup()
    {
        QDir(m_config.filePath(u"autostart"_s)).removeRecursively();
        QFile::remove(m_config.filePath(u"autostart"_s));
    }

    void captionAndCheckMark()
    {
        testing::MainWindowFixture f;
        Posterak& main = f.makeWindow();
        auto* item = main.findChild<QAction*>(u"mnu_runatstart"_s);
        QCOMPARE(item->text(), u"&Spouštět po přihlášení"_s);
        QVERIFY(item->isCheckable());
        QVERIFY(!item->isChecked());

        // Made by an earlier run (or by hand): the mark shows when the menu opens.
        QVERIFY(testing::writeFile(
            entryPath(), "[Desktop Entry]\nType=Application\nName=POP3 Posterak\nExec=/usr/bin/posterak noshow\n"));
        Q_EMIT main.findChild<QMenu*>(u"mnusetup"_s)->aboutToShow();
        QVERIFY(item->isChecked());
    }

    void addsThenRemoves()
    {
        testing::MainWindowFixture f;
        QVERIFY(runCommand(f));
        std::optional<MessageBox::Shown> shown = MessageBox::lastShown();
        QVERIFY(shown);
        QCOMPARE(shown->icon, QMessageBox::Information);
        QCOMPARE(shown->caption, TITLE);
        QCOMPARE(shown->text, CONFIRMATION);
        QCOMPARE(shown->buttons, QMessageBox::Ok);
        QCOMPARE(QDir(m_config.filePath(u"autostart"_s)).entryList(QDir::Files), QStringList{u"posterak.desktop"_s});
        QFile entry(entryPath());
        QVERIFY(entry.open(QIODevice::ReadOnly));
        // The running program's own path (the test's, a plain one) starts hidden, on the data folder it was
        // started on.
        const QByteArray written = entry.readAll();
        QVERIFY2(written.contains("\nExec=env POSTERAK_DATA_DIR=" + QFile::encodeName(f.dir.path()) + " " +
                                  QFile::encodeName(QCoreApplication::applicationFilePath()) + " noshow\n"),
                 written.constData());

        QVERIFY(!runCommand(f));
        shown = MessageBox::lastShown();
        QCOMPARE(shown->icon, QMessageBox::Information);
        QCOMPARE(shown->text, REMOVED);
        QVERIFY(!QFile::exists(entryPath()));
    }

    // A Linux session starts at the login, so the item and its confirmation say so, in each language (the
    // Windows build keeps the words of Windows).
    void textsInTheLanguage_data()
    {
        QTest::addColumn<bool>("english");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("confirmation");

        QTest::newRow("Czech") << false << u"&Spouštět po přihlášení"_s << TITLE << CONFIRMATION;
        QTest::newRow("English") << true << u"&Start after login"_s << u"Start automatically"_s
                                 << u"From now on POP3 Posterak will start every time you log in."_s;
    }

    void textsInTheLanguage()
    {
        QFETCH(bool, english);
        QFETCH(QString, caption);
        QFETCH(QString, title);
        QFETCH(QString, confirmation);

        const posterak::testing::EnglishTexts texts(english);
        QVERIFY(texts.loaded());
        testing::MainWindowFixture f;
        QCOMPARE(f.makeWindow().findChild<QAction*>(u"mnu_runatstart"_s)->text(), caption);
        QVERIFY(runCommand(f));
        const std::optional<MessageBox::Shown> shown = MessageBox::lastShown();
        QVERIFY(shown);
        QCOMPARE(shown->caption, title);
        QCOMPARE(shown->text, confirmation);
    }

    void withoutChosenDataFolder()
    {
        testing::MainWindowFixture f;
        f.dataFolderChosen = false;
        QVERIFY(runCommand(f));
        QFile entry(entryPath());
        QVERIFY(entry.open(QIODevice::ReadOnly));
        QVERIFY(entry.readAll().contains("\nExec=" + QFile::encodeName(QCoreApplication::applicationFilePath()) +
                                         " noshow\n"));
    }

    // Root may write anywhere the mode bits forbid, so a file stands where the folder should be.
    void failureReplacesConfirmation()
    {
        QVERIFY(testing::writeFile(m_config.filePath(u"autostart"_s), {}));

        testing::MainWindowFixture f;
        runCommand(f);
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
