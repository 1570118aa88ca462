/*
 * Terminal prompts on POSIX through termios. A hidden line is read while a scoped EchoOff has echo
 * switched off, and a signal handler puts the saved settings back if SIGINT or SIGTERM arrives
 * meanwhile. Text passes through the locale's 8-bit encoding both ways, and setUp has nothing to
 * do.
 */
#include "cli/TerminalPrompt.h"

#include <csignal>
#include <cstdio>
#include <iostream>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace posterak {

namespace {

// File scope so the signal handler, which gets only the signal number, can reach the settings to
// restore.
termios savedTerminal;

// Ctrl+C at the prompt must not leave the user's terminal without echo.
extern "C" void restoreTerminalAndDie(int signalNumber)
{
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &savedTerminal);
    // Reinstalling the default action and raising the signal again ends the process by that same
    // signal, so its parent sees the usual signal exit.
    std::signal(signalNumber, SIG_DFL);
    std::raise(signalNumber);
}

// Switches terminal echo off for its lifetime.
class EchoOff
{
public:
    EchoOff()
    {
        if (::tcgetattr(STDIN_FILENO, &savedTerminal) != 0) {
            return;
        }
        termios quiet = savedTerminal;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        // ECHONL still echoes the Enter, so what follows the hidden password starts on its own
        // line.
        quiet.c_lflag |= ECHONL;
        m_previousInt = std::signal(SIGINT, &restoreTerminalAndDie);
        m_previousTerm = std::signal(SIGTERM, &restoreTerminalAndDie);
        // The handlers go in before echo goes off, so there is no moment with echo off and no
        // handler.
        m_active = ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0;
    }
    ~EchoOff()
    {
        if (m_active) {
            ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &savedTerminal);
        }
        if (m_previousInt != SIG_ERR) {
            std::signal(SIGINT, m_previousInt);
        }
        if (m_previousTerm != SIG_ERR) {
            std::signal(SIGTERM, m_previousTerm);
        }
    }
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;

private:
    bool m_active = false;
    void (*m_previousInt)(int) = SIG_ERR;
    void (*m_previousTerm)(int) = SIG_ERR;
};

} // namespace

void TerminalPrompt::setUp()
{
}

bool TerminalPrompt::isTerminal()
{
    return ::isatty(STDIN_FILENO) != 0;
}

void TerminalPrompt::writePrompt(const QString& text)
{
    std::fputs(text.toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
}

std::optional<QString> TerminalPrompt::readLine(bool echo)
{
    std::optional<EchoOff> echoOff;
    if (!echo) {
        echoOff.emplace();
    }
    std::string line;
    // A last line without a newline still counts; only end of input with nothing read gives empty.
    if (!std::getline(std::cin, line) && line.empty()) {
        return std::nullopt;
    }
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    return QString::fromLocal8Bit(line.data(), static_cast<qsizetype>(line.size()));
}

} // namespace posterak
