/*
 * Builds error strings from an Error's own text, adding the server's words only when there are
 * any, and the detail only after both.
 */
#include "base/common/ErrorText.h"

#include "base/text/DisplayText.h"

using namespace Qt::StringLiterals;

namespace posterak {

QString errorTooltip(const Error& error)
{
    if (error.serverText.isEmpty()) {
        return error.text;
    }
    return error.text + u": "_s + error.serverText;
}

QString errorMessage(const Error& error)
{
    if (error.serverText.isEmpty()) {
        return error.text;
    }
    return u"%1 (server: %2)"_s.arg(error.text, error.serverText);
}

QString errorMessageWithDetail(const Error& error)
{
    if (error.detail.isEmpty()) {
        return errorMessage(error);
    }
    return u"%1 [%2]"_s.arg(errorMessage(error), displaytext::cleanDisplayText(error.detail, 2000));
}

QString errorLine(const QString& columns, const Error& error)
{
    // For columns "inbox\t3" the line reads "inbox\t3\terror\t" followed by the message with
    // detail.
    return u"%1\terror\t%2"_s.arg(columns, errorMessageWithDetail(error));
}

} // namespace posterak
