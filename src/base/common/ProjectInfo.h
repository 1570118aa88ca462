#pragma once

#include <QLatin1StringView>

namespace posterak {

// The project's web site: the about window names it on its button and opens it.
inline constexpr QLatin1StringView WEB_ADDRESS{"https://posterak.cz"};

// The web site's domain reversed: the name of the installed desktop entry (without ".desktop") and of the
// AppStream component. The desktop ties the running program and its notifications to that entry by it.
inline constexpr QLatin1StringView DESKTOP_ID{"cz.posterak.Posterak"};

} // namespace posterak
