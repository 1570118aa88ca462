/*
 * Turns a session error into one readable string: its text, the server's words in parentheses when
 * present, and, in the detailed form, a cleaned detail in brackets.
 */
#include "base/summary/SessionErrorText.h"

#include "base/pop3/HeaderDecoder.h"

using namespace Qt::StringLiterals;

namespace posterak {

QString sessionErrorText(const pop3::Error& error)
{
    if (error.serverText.isEmpty()) {
        return error.text;
    }
    return u"%1 (server: %2)"_s.arg(error.text, error.serverText);
}

QString sessionErrorTextWithDetail(const pop3::Error& error)
{
    if (error.detail.isEmpty()) {
        return sessionErrorText(error);
    }
    // The detail is flattened to one line, cut at 2000 characters.
    return u"%1 [%2]"_s.arg(sessionErrorText(error), pop3::cleanDisplayText(error.detail, 2000));
}

} // namespace posterak
