#pragma once

#include <QString>
#include <optional>

namespace posterak {

// What posterak-cli asks of the user. A password is never an argument (where every user could read it in the
// process list): it is one line of standard input, or, on a terminal, typed at a prompt with echo off. A
// question is asked only on a terminal: a script says yes with an option of the command, never by piping
// an answer.
class TerminalPrompt
{
public:
    // Empty when standard input ends before a line was given.
    static std::optional<QString> readPassword(const QString& prompt);
    // The question on standard error, the answer a line of the terminal: true only for "y" or "yes" (any
    // case). Empty when standard input is not a terminal.
    static std::optional<bool> confirm(const QString& question);
};

} // namespace posterak
