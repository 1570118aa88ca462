#pragma once

#include <QString>

namespace posterak {

// The new-mail balloon's text fitted to its field. The text is one line per account with mail, then the
// total and the hint, joined by CR LF. Cutting it at the field's length would lose the total, which is the
// point of the balloon; so whole account lines go first: as many as fit stay, the rest are counted in a
// line "… a další účty (N)", and the total and the hint always stay. A text that has no such shape, or
// whose last lines alone do not fit, is cut at the field's length.
QString fitBalloonText(const QString& text, int length);

} // namespace posterak
