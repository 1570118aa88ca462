/*
 * Builds balloon text as account lines, then a total and a click hint, joined with CR LF, and fits
 * it to a length by folding trailing account lines into one count.
 */
#include "base/tray/BalloonText.h"

#include "base/text/DisplayText.h"

#include <QCoreApplication>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace posterak::balloontext {

namespace {

const QString LINE_END = u"\r\n"_s;
// The total and the hint.
constexpr qsizetype KEPT_LINES = 2;

QString moreAccounts(qsizetype count)
{
    return QCoreApplication::translate("BalloonText", "… a další účty (%1)").arg(count);
}

} // namespace

QString accountLine(const QString& account, qint64 count)
{
    return QCoreApplication::translate("BalloonText", "Na účtu '%1' máte %n zpráv.", nullptr, int(count)).arg(account) +
           LINE_END;
}

QString ending(qint64 total)
{
    return QCoreApplication::translate("BalloonText", "Celkem: %n zpráv na všech účtech.", nullptr, int(total)) +
           LINE_END + QCoreApplication::translate("BalloonText", "Klikněte na ikonu pro stažení.");
}

QString fit(const QString& text, int length)
{
    if (text.size() <= length) {
        return text;
    }
    const QStringList lines = text.split(LINE_END);
    // Everything but the last two lines, the total and the hint, counts as account lines.
    const qsizetype accounts = lines.size() - KEPT_LINES;
    if (accounts < 1) {
        return displaytext::cutToLength(text, length);
    }
    const QString tail = lines.mid(accounts).join(LINE_END);
    // Drops account lines from the end one at a time: with three accounts it tries two lines plus
    // "(1)", then one plus "(2)", then none plus "(3)". If even that is too long, the text is cut
    // hard.
    for (qsizetype shown = accounts - 1; shown >= 0; --shown) {
        QStringList kept = lines.mid(0, shown);
        kept.append(moreAccounts(accounts - shown));
        const QString fitted = kept.join(LINE_END) + LINE_END + tail;
        if (fitted.size() <= length) {
            return fitted;
        }
    }
    return displaytext::cutToLength(text, length);
}

} // namespace posterak::balloontext
