#include "base/settings/Language.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace posterak {

using namespace Qt::StringLiterals;

namespace {

bool installTranslator(QCoreApplication& application, const QString& name, const QString& folder)
{
    auto* translator = new QTranslator(&application);
    if (!translator->load(name, folder) || !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return false;
    }
    return true;
}

} // namespace

Language::Choice Language::choose(const QString& override, const QStringList& uiLanguages)
{
    if (override == "cs"_L1) {
        return Choice::Czech;
    }
    if (override == "en"_L1) {
        return Choice::English;
    }
    // The desktop's first language for messages (LANGUAGE, then LC_ALL, LC_MESSAGES, LANG on Unix).
    const QLocale preferred(uiLanguages.value(0, u"C"_s));
    return preferred.language() == QLocale::Czech ? Choice::Czech : Choice::English;
}

Language::Choice Language::fromEnvironment()
{
    return choose(qEnvironmentVariable("POSTERAK_LANG"), QLocale::system().uiLanguages());
}

bool Language::install(QCoreApplication& application, Choice choice)
{
    // Posterak's texts are Czech in the source and Qt's are English: each language needs one translation.
    if (choice == Choice::Czech) {
        return installTranslator(application, u"qtbase_cs"_s, QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    }
    return installTranslator(application, u"posterak_en"_s, u":/translations"_s);
}

} // namespace posterak
