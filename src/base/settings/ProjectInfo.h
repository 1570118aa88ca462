#pragma once

#include <QLatin1StringView>

namespace posterak {

// The project's web site: the about window names it on its button and opens it.
inline constexpr QLatin1StringView WEB_ADDRESS{"https://posterak.cz"};

} // namespace posterak
