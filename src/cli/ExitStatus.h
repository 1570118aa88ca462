#pragma once

namespace posterak {

// posterak-cli's exit statuses, the same for every command.
inline constexpr int EXIT_OK = 0;
// A server, an account or a message failed; said on standard output.
inline constexpr int EXIT_FAILED = 1;
// Bad input, or a file that cannot be read or written; one line on standard error says why.
inline constexpr int EXIT_BAD = 2;

} // namespace posterak
