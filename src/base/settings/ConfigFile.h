#pragma once

#include "base/common/Result.h"

#include <QString>

namespace posterak {

// config.cfg: two Windows-1250 lines ended by CR LF, the POP3 time-out and the balloon time in
// milliseconds, each written as a blank, the decimal digits and a blank.
class ConfigFile
{
public:
    // A failure leaves the old file as it was.
    static Result<void> write(const QString& path, qint32 first, qint32 second);
};

// Reads config.cfg into the main session's time-out and the balloon time: a file that cannot be opened
// changes neither, a line that is not a whole number keeps that value, an empty file sets timeout to 0. A
// missing line repeats the line read before it, so a one-line file gives its number to both.
void nacti_nastaveni(const QString& path, qint32& poptimeout, qint32& timeout);

} // namespace posterak
