#pragma once

#include <QString>
#include <optional>

namespace posterak {

// What posterak-cli asks of the user. A password is never an argument (where every user could read it in the
// process list): it is one line of standard input, or, on a terminal, typed at a prompt with echo off. A
// question is asked only on a terminal: a script says yes with an option of the command, never by piping
// an answer. The terminal's own calls (echo, the console's code pages on Windows) are in TerminalPrompt_linux.cpp
// and TerminalPrompt_win.cpp.
class TerminalPrompt
{
public:
    // Makes the terminal show what posterak-cli prints, UTF-8 lines ended by LF: on Windows the console's code page
    // and the standard streams' text mode; on Linux the locale's, which nothing here changes.
    static void setUp();
    // Empty when standard input ends before a line was given.
    static std::optional<QString> readPassword(const QString& prompt);
    // The question on standard error, the answer a line of the terminal: true only for "y" or "yes" (any
    // case). Empty when standard input is not a terminal.
    static std::optional<bool> confirm(const QString& question);

private:
    static bool isTerminal();
    // A prompt on standard error, in the terminal's encoding.
    static void writePrompt(const QString& text);
    // One line of standard input (a terminal's with or without echo); empty at its end.
    static std::optional<QString> readLine(bool echo);
};

} // namespace posterak
