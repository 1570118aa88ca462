#pragma once

class QCoreApplication;

namespace posterak {

// Qt's own texts in Czech (the buttons of message boxes read "Ano" and "Ne"), from the translations that
// come with Qt. The program speaks Czech whatever the desktop's language.
class QtTranslation
{
public:
    // False when Qt's Czech translation is not installed; Qt's texts then stay English.
    static bool install(QCoreApplication& application);
};

} // namespace posterak
