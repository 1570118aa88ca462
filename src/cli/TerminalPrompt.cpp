/*
 * Shared prompt logic: piped input gives the password as a plain line with no prompt, and a
 * confirmation is never read from a pipe, so scripts cannot answer it.
 */
#include "cli/TerminalPrompt.h"

using namespace Qt::StringLiterals;

namespace posterak {

std::optional<QString> TerminalPrompt::readPassword(const QString& prompt)
{
    if (!isTerminal()) {
        return readLine(true);
    }
    writePrompt(prompt);
    return readLine(false);
}

std::optional<bool> TerminalPrompt::confirm(const QString& question)
{
    if (!isTerminal()) {
        return std::nullopt;
    }
    writePrompt(question + u" [y/N] "_s);
    const QString answer = readLine(true).value_or(QString()).trimmed().toLower();
    return answer == "y"_L1 || answer == "yes"_L1;
}

} // namespace posterak
