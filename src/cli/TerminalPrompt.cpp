#include "cli/TerminalPrompt.h"

#include <cstdio>
#include <iostream>
#include <string>

#if defined(Q_OS_WIN)
#include <io.h>
#include <windows.h>
#else
#include <csignal>
#include <termios.h>
#include <unistd.h>
#endif

namespace posterak {

namespace {

#if defined(Q_OS_WIN)

bool isTerminal()
{
    return _isatty(_fileno(stdin)) != 0;
}

// Switches console echo off for its lifetime.
class EchoOff
{
public:
    EchoOff() : m_input(GetStdHandle(STD_INPUT_HANDLE))
    {
        m_active = GetConsoleMode(m_input, &m_saved) && SetConsoleMode(m_input, m_saved & ~ENABLE_ECHO_INPUT);
    }
    ~EchoOff()
    {
        if (m_active) {
            SetConsoleMode(m_input, m_saved);
        }
    }
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;

private:
    HANDLE m_input;
    DWORD m_saved = 0;
    bool m_active = false;
};

#else

bool isTerminal()
{
    return ::isatty(STDIN_FILENO) != 0;
}

termios savedTerminal;

// Ctrl+C at the prompt must not leave the user's terminal without echo.
extern "C" void restoreTerminalAndDie(int signalNumber)
{
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &savedTerminal);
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
        quiet.c_lflag |= ECHONL;
        m_previousInt = std::signal(SIGINT, &restoreTerminalAndDie);
        m_previousTerm = std::signal(SIGTERM, &restoreTerminalAndDie);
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

#endif

std::optional<QString> readLine()
{
    std::string line;
    if (!std::getline(std::cin, line) && line.empty()) {
        return std::nullopt;
    }
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    return QString::fromLocal8Bit(line.data(), static_cast<qsizetype>(line.size()));
}

} // namespace

std::optional<QString> TerminalPrompt::readPassword(const QString& prompt)
{
    if (!isTerminal()) {
        return readLine();
    }
    std::fputs(prompt.toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
    const EchoOff echoOff;
    return readLine();
}

std::optional<bool> TerminalPrompt::confirm(const QString& question)
{
    if (!isTerminal()) {
        return std::nullopt;
    }
    std::fputs((question + QStringLiteral(" [y/N] ")).toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
    const QString answer = readLine().value_or(QString()).trimmed().toLower();
    return answer == QLatin1String("y") || answer == QLatin1String("yes");
}

} // namespace posterak
