/*
 * Checks that Language::install, given the language read from the environment, makes Qt's own
 * message box buttons and the main window's menu titles come out in that language. The expected
 * strings switch on whether Czech was picked.
 */
#include "MainWindowFixture.h"
#include "base/settings/Language.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMenuBar>
#include <QMessageBox>
#include <QTest>

using namespace Qt::StringLiterals;

namespace posterak {

// Run once per language (POSTERAK_LANG=cs and en): Qt's own texts follow Posterak's.
class TstQtTranslation : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void textsInTheChosenLanguage()
    {
        const bool czech = Language::fromEnvironment() == Language::Choice::Czech;
        // Installed before any widget under test is made, so both the message box and the window
        // built below are expected to show the translated texts.
        QVERIFY(Language::install(*qApp, Language::fromEnvironment()));

        QMessageBox box(QMessageBox::Question, u"?"_s, u"?"_s, QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(box.button(QMessageBox::Yes)->text(), czech ? u"&Ano"_s : u"&Yes"_s);
        QCOMPARE(box.button(QMessageBox::No)->text(), czech ? u"&Ne"_s : u"&No"_s);

        testing::MainWindowFixture fixture;
        QStringList menus;
        // Top-level menu titles in menu bar order, mnemonic ampersands included.
        for (const QAction* action : fixture.makeWindow().menuBar()->actions()) {
            menus.append(action->text());
        }
        const QStringList expected =
            czech ? QStringList{u"&Posterak"_s, u"&Nastavení"_s} : QStringList{u"&Posterak"_s, u"&Settings"_s};
        QCOMPARE(menus, expected);
    }
};

} // namespace posterak

QTEST_MAIN(posterak::TstQtTranslation)
#include "tst_qttranslation.moc"
