#pragma once

#include <QCoreApplication>
#include <QString>
#include <QTranslator>

namespace posterak::testing {

// Posterak's English texts for as long as it lives (without it the tests read the Czech of the source); with
// english false it changes nothing, so that a table can run one row in each language.
class EnglishTexts
{
public:
    explicit EnglishTexts(bool english = true)
    {
        m_loaded = !english || (m_translator.load(QStringLiteral("posterak_en"), QStringLiteral(":/translations")) &&
                                QCoreApplication::installTranslator(&m_translator));
    }
    ~EnglishTexts() { QCoreApplication::removeTranslator(&m_translator); }
    EnglishTexts(const EnglishTexts&) = delete;
    EnglishTexts& operator=(const EnglishTexts&) = delete;

    // Whether the texts asked for are in place.
    bool loaded() const { return m_loaded; }

private:
    QTranslator m_translator;
    bool m_loaded = false;
};

} // namespace posterak::testing
