#pragma once

#include "base/common/Result.h"

#include <QString>

namespace posterak {

// The three ways an Error is written out, each in one place: the program's own words come first, the server's
// words (already cleaned for display) follow when it said something.

// A status cell's tooltip: "reason: server's words".
QString errorTooltip(const Error& error);

// A message box, the summary's list of failures, the command line's text column: "reason (server: words)".
QString errorMessage(const Error& error);

// The same for a terminal, where the technical words (Qt's, the TLS library's) are welcome after it:
// "reason (server: words) [detail]".
QString errorMessageWithDetail(const Error& error);

// A line of the command line's output: the leading columns (an account's name, and a message number where one
// belongs), "error", then errorMessageWithDetail(), separated by tabs.
QString errorLine(const QString& columns, const Error& error);

} // namespace posterak
