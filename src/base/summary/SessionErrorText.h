#pragma once

#include "base/pop3/Pop3Types.h"

#include <QString>

namespace posterak {

// A failed session as one line for the user: the program's own words, then the server's (already
// cleaned by the engine) when it said something.
QString sessionErrorText(const pop3::Error& error);

// The same for a terminal, where the technical words (Qt's, the TLS library's) are welcome after it.
QString sessionErrorTextWithDetail(const pop3::Error& error);

} // namespace posterak
