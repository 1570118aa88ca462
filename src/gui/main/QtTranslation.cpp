/*
 * Loads Qt's qtbase_cs translation from Qt's translations folder and installs it on the
 * application, which parents the translator; if either step fails, the translator is deleted and
 * false is returned.
 */
#include "gui/main/QtTranslation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace posterak {

using namespace Qt::StringLiterals;

bool QtTranslation::install(QCoreApplication& application)
{
    auto* translator = new QTranslator(&application);
    if (!translator->load(u"qtbase_cs"_s, QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
        !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return false;
    }
    return true;
}

} // namespace posterak
