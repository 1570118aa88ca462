#pragma once

#include <QString>
#include <optional>

namespace posterak {

// Gets a password without it ever being an argument (where every user could read it in the process list):
// one line of standard input, or, on a terminal, a prompt with echo off.
class PasswordPrompt
{
public:
    // Empty when standard input ends before a line was given.
    static std::optional<QString> read(const QString& prompt);
};

} // namespace posterak
