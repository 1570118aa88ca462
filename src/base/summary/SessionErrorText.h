#pragma once

#include "base/common/ErrorText.h"

namespace posterak {

// The earlier name of errorMessage(), kept while other branches still call it.
inline QString sessionErrorText(const Error& error)
{
    return errorMessage(error);
}

} // namespace posterak
