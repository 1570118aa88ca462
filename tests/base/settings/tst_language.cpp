/*
 * Tests Language::choose and Language::install. Language::choose picks Czech or English from an
 * override value and the desktop's list of UI languages. Language::install loads the English
 * translation into the application. The data rows show the rules: an override of cs or en wins.
 * Otherwise Czech is chosen only when the first desktop language is Czech, and English for
 * anything else, including an empty list or the C locale.
 */
#include "base/settings/Language.h"

#include <QCoreApplication>
#include <QTest>

using namespace Qt::StringLiterals;

namespace posterak {

class TestLanguage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void choose_data();
    void choose();
    void englishTranslationIsBuiltIn();
};

void TestLanguage::choose_data()
{
    QTest::addColumn<QString>("override");
    QTest::addColumn<QStringList>("uiLanguages");
    QTest::addColumn<Language::Choice>("expected");

    using C = Language::Choice;
    QTest::newRow("Czech desktop") << QString() << QStringList{u"cs-CZ"_s, u"cs"_s} << C::Czech;
    QTest::newRow("Czech first of several") << QString() << QStringList{u"cs"_s, u"en-US"_s} << C::Czech;
    QTest::newRow("English desktop") << QString() << QStringList{u"en-GB"_s} << C::English;
    QTest::newRow("Slovak desktop") << QString() << QStringList{u"sk-SK"_s} << C::English;
    // Only the first desktop language counts: Czech in second place, after German, still gives
    // English.
    QTest::newRow("Czech only second") << QString() << QStringList{u"de-DE"_s, u"cs-CZ"_s} << C::English;
    QTest::newRow("C locale") << QString() << QStringList{u"C"_s} << C::English;
    QTest::newRow("no languages") << QString() << QStringList{} << C::English;
    QTest::newRow("cs on an English desktop") << u"cs"_s << QStringList{u"en-US"_s} << C::Czech;
    QTest::newRow("en on a Czech desktop") << u"en"_s << QStringList{u"cs-CZ"_s} << C::English;
    // An override other than cs or en is ignored, and the desktop's first language decides, here
    // Czech.
    QTest::newRow("unknown value follows the desktop") << u"de"_s << QStringList{u"cs-CZ"_s} << C::Czech;
    QTest::newRow("empty value follows the desktop") << QString() << QStringList{u"en-US"_s} << C::English;
}

void TestLanguage::choose()
{
    QFETCH(QString, override);
    QFETCH(QStringList, uiLanguages);
    QFETCH(Language::Choice, expected);
    QCOMPARE(Language::choose(override, uiLanguages), expected);
}

void TestLanguage::englishTranslationIsBuiltIn()
{
    // The program's sentences in the library, in a free function and in a class, come out in English.
    QVERIFY(Language::install(*QCoreApplication::instance(), Language::Choice::English));
    QCOMPARE(QCoreApplication::translate("SessionError", "Server odmítl přihlášení"),
             u"The server refused the login"_s);
    // The two %n calls check that plural forms come through: 1 gives the singular sentence and 3
    // the plural one.
    QCOMPARE(QCoreApplication::translate("BalloonText", "Celkem: %n zpráv na všech účtech.", nullptr, 1),
             u"Total: 1 message in all accounts."_s);
    QCOMPARE(QCoreApplication::translate("BalloonText", "Celkem: %n zpráv na všech účtech.", nullptr, 3),
             u"Total: 3 messages in all accounts."_s);
}

} // namespace posterak

QTEST_GUILESS_MAIN(posterak::TestLanguage)
#include "tst_language.moc"
