#pragma once

#include "base/pop3/Pop3Types.h"

#include <QString>

namespace posterak {

// A failed session as one line for the user: the program's own words, then the server's (already
// cleaned by the engine) when it said something.
QString sessionErrorText(const pop3::Error& error);

} // namespace posterak
