#include "cli/TerminalPrompt.h"

#include <QStringDecoder>
#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <iostream>
#include <string>
#include <windows.h>

namespace posterak {

namespace {

HANDLE input()
{
    return GetStdHandle(STD_INPUT_HANDLE);
}

bool isConsole(HANDLE handle)
{
    DWORD mode = 0;
    return GetConsoleMode(handle, &mode) != 0;
}

// A pipe's bytes as the sender wrote them: UTF-8 (what posterak-cli itself and today's shells write), else the
// system's code page (Windows-1250 on a Czech system).
QString decodePiped(const std::string& bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    if (!utf8.hasError()) {
        return text;
    }
    return QString::fromLocal8Bit(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// One line typed on the console, read as UTF-16 so that every letter arrives whatever the console's code page.
std::optional<QString> readConsoleLine(bool echo)
{
    const HANDLE handle = input();
    DWORD saved = 0;
    GetConsoleMode(handle, &saved);
    DWORD mode = saved | ENABLE_LINE_INPUT | ENABLE_PROCESSED_INPUT;
    mode = echo ? (mode | ENABLE_ECHO_INPUT) : (mode & ~static_cast<DWORD>(ENABLE_ECHO_INPUT));
    SetConsoleMode(handle, mode);
    QString line;
    bool ended = false;
    wchar_t buffer[256];
    while (true) {
        DWORD read = 0;
        if (!ReadConsoleW(handle, buffer, 256, &read, nullptr) || read == 0) {
            ended = line.isEmpty();
            break;
        }
        line += QString::fromWCharArray(buffer, static_cast<qsizetype>(read));
        if (line.endsWith(u'\n')) {
            break;
        }
    }
    SetConsoleMode(handle, saved);
    if (!echo) {
        // The Enter that ended the hidden line was not echoed either.
        std::fputs("\n", stderr);
    }
    if (ended) {
        return std::nullopt;
    }
    while (line.endsWith(u'\n') || line.endsWith(u'\r')) {
        line.chop(1);
    }
    return line;
}

} // namespace

void TerminalPrompt::setUp()
{
    // QTextStream writes UTF-8; the console shows it as such only in code page 65001.
    SetConsoleOutputCP(CP_UTF8);
    // Lines end in LF as on Linux, so that scripts read the same bytes everywhere (the console shows LF as a line
    // end); the C runtime would make each one CR LF.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
}

bool TerminalPrompt::isTerminal()
{
    return _isatty(_fileno(stdin)) != 0 && isConsole(input());
}

void TerminalPrompt::writePrompt(const QString& text)
{
    const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    if (isConsole(error)) {
        const std::wstring wide = text.toStdWString();
        DWORD written = 0;
        WriteConsoleW(error, wide.c_str(), static_cast<DWORD>(wide.size()), &written, nullptr);
        return;
    }
    std::fputs(text.toUtf8().constData(), stderr);
    std::fflush(stderr);
}

std::optional<QString> TerminalPrompt::readLine(bool echo)
{
    if (isTerminal()) {
        return readConsoleLine(echo);
    }
    std::string line;
    if (!std::getline(std::cin, line) && line.empty()) {
        return std::nullopt;
    }
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    return decodePiped(line);
}

} // namespace posterak
