#pragma once

#include <QStringList>

class QCoreApplication;

namespace posterak {

// The language of every text the user meets: Czech, in which the texts are written, or English from the
// translation built into the program, with Qt's own texts (the buttons of message boxes) following from the
// translations that come with Qt. Chosen once at start, for the program and for posterak-cli alike; nothing
// Posterak stores depends on it.
class Language
{
public:
    enum class Choice { Czech, English };

    // $POSTERAK_LANG when it is "cs" or "en"; else Czech for a Czech desktop and English for any other.
    static Choice choose(const QString& override, const QStringList& uiLanguages);
    static Choice fromEnvironment();

    // False when the translation could not be loaded: Qt's Czech (package qt6-translations-l10n) or Posterak's
    // English; the texts it would have covered stay in their source language.
    static bool install(QCoreApplication& application, Choice choice);
};

} // namespace posterak
