#include "base/summary/SessionErrorText.h"

using namespace Qt::StringLiterals;

namespace posterak {

QString sessionErrorText(const pop3::Error& error)
{
    if (error.serverText.isEmpty()) {
        return error.text;
    }
    return u"%1 (server: %2)"_s.arg(error.text, error.serverText);
}

} // namespace posterak
