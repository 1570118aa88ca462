#pragma once

#include "base/common/ErrorText.h"

namespace posterak {

// The earlier names of errorMessage() and errorMessageWithDetail(), kept while other branches still call them.
inline QString sessionErrorText(const Error& error)
{
    return errorMessage(error);
}

inline QString sessionErrorTextWithDetail(const Error& error)
{
    return errorMessageWithDetail(error);
}

} // namespace posterak
