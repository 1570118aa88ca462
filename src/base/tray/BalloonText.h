#pragma once

#include <QString>

namespace posterak::balloontext {

// The new-mail balloon's text: its sentences, and its fitting to the tray record's field. The text is one line
// per account with mail, then the total and the hint, joined by CR LF.

// "Na účtu 'A' máte 2 zpráv." and CR LF. The sentence says "zpráv" whatever the count in Czech; a translation may
// have its plural forms.
QString accountLine(const QString& account, qint64 count);
// "Celkem: 3 zpráv na všech účtech.", CR LF and "Klikněte na ikonu pro stažení.": what follows the last account's
// line.
QString ending(qint64 total);

// The text fitted to a field of `length` characters. Cutting it at the field's length would lose the total, which
// is the point of the balloon; so whole account lines go first: as many as fit stay, the rest are counted in a
// line "… a další účty (N)", and the total and the hint always stay. A text that has no such shape, or whose
// last lines alone do not fit, is cut at the field's length.
QString fit(const QString& text, int length);

} // namespace posterak::balloontext
