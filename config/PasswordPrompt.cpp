#include "config/PasswordPrompt.h"

#include "base/Secret.h"

#include <QScopeGuard>
#include <QStringDecoder>

#include <cstdio>
#include <iostream>
#include <string>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <csignal>
#include <iterator>
#include <termios.h>
#include <unistd.h>
#endif

namespace {

#ifdef _WIN32
HANDLE g_console = nullptr;
DWORD g_consoleMode = 0;
// Ctrl+C or a closed console ends the program without the destructor
// below: the console's mode is given back first.
BOOL WINAPI restoreConsole(DWORD)
{
    SetConsoleMode(g_console, g_consoleMode);
    return FALSE;
}
#else
termios g_terminalMode{};
const int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
// Ctrl+C (or the terminal closing) ends the program without the
// destructor below: the terminal gets its echo back, then the signal does
// what it would have done.
void restoreTerminal(int signalNumber)
{
    tcsetattr(STDIN_FILENO, TCSANOW, &g_terminalMode);
    signal(signalNumber, SIG_DFL);
    raise(signalNumber);
}
#endif

// Turns the terminal's echo off while it lives, and back on however the
// program ends meanwhile.
class EchoOff {
public:
    EchoOff()
    {
#ifdef _WIN32
        m_console = GetStdHandle(STD_INPUT_HANDLE);
        if (!GetConsoleMode(m_console, &m_mode))
            return;
        g_console = m_console;
        g_consoleMode = m_mode;
        SetConsoleCtrlHandler(restoreConsole, TRUE);
        m_active = SetConsoleMode(m_console, m_mode & ~ENABLE_ECHO_INPUT);
        if (!m_active)
            SetConsoleCtrlHandler(restoreConsole, FALSE);
#else
        if (tcgetattr(STDIN_FILENO, &m_mode) != 0)
            return;
        g_terminalMode = m_mode;
        struct sigaction restore {};
        restore.sa_handler = restoreTerminal;
        sigemptyset(&restore.sa_mask);
        for (size_t i = 0; i < std::size(kEndingSignals); ++i)
            sigaction(kEndingSignals[i], &restore, &m_before[i]);
        termios quiet = m_mode;
        quiet.c_lflag &= tcflag_t(~ECHO);
        m_active = tcsetattr(STDIN_FILENO, TCSANOW, &quiet) == 0;
        if (!m_active)
            restoreHandlers();
#endif
    }
    ~EchoOff()
    {
        if (!m_active)
            return;
#ifdef _WIN32
        SetConsoleMode(m_console, m_mode);
        SetConsoleCtrlHandler(restoreConsole, FALSE);
#else
        tcsetattr(STDIN_FILENO, TCSANOW, &m_mode);
        restoreHandlers();
#endif
    }
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;

private:
#ifndef _WIN32
    void restoreHandlers()
    {
        for (size_t i = 0; i < std::size(kEndingSignals); ++i)
            sigaction(kEndingSignals[i], &m_before[i], nullptr);
    }
#endif

    bool m_active = false;
#ifdef _WIN32
    HANDLE m_console = nullptr;
    DWORD m_mode = 0;
#else
    termios m_mode{};
    struct sigaction m_before[std::size(kEndingSignals)] {};
#endif
};

std::optional<std::string> readByteLine()
{
    std::string line;
    if (!std::getline(std::cin, line) && line.empty())
        return std::nullopt;
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

// Piped bytes: UTF-8, or refused. Bytes that are not UTF-8 may be in any
// code page (a .bat saved in 1252 pipes 1252, cmd's own echo at a Brazilian
// console 850), and a password whose characters were guessed would fail
// every scan as a wrong login.
QString decodePiped(const std::string& bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
    if (!utf8.hasError())
        return text;
    throw PasswordTextError{QStringLiteral("A senha lida da entrada padrão não é texto UTF-8, e os seus caracteres "
                                           "acentuados não podem ser lidos com certeza. Digite-a quando o "
                                           "gondola-config pedir (sem redirecionar a entrada), ou salve o script "
                                           "que a envia em UTF-8.")};
}

#ifdef _WIN32
// The characters typed at the console, as the console has them.
std::optional<QString> readConsoleLine()
{
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    std::wstring line;
    wchar_t buffer[256];
    for (;;) {
        DWORD read = 0;
        if (!ReadConsoleW(input, buffer, DWORD(std::size(buffer)), &read, nullptr) || read == 0)
            return line.empty() ? std::nullopt : std::optional<QString>(QString::fromStdWString(line));
        line.append(buffer, read);
        const size_t end = line.find(L'\n');
        if (end != std::wstring::npos) {
            line.erase(end);
            if (!line.empty() && line.back() == L'\r')
                line.pop_back();
            return QString::fromStdWString(line);
        }
    }
}
#endif

} // namespace

bool passwordFromTerminal()
{
#ifdef _WIN32
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode);
#else
    return isatty(STDIN_FILENO);
#endif
}

std::optional<QString> readPasswordLine()
{
    if (!passwordFromTerminal()) {
        std::optional<std::string> bytes = readByteLine();
        if (!bytes)
            return std::nullopt;
        auto wipe = qScopeGuard([&] { wipeSecret(*bytes); });
        return decodePiped(*bytes);
    }
    std::optional<QString> line;
    {
        // Off before the prompt shows, so that nothing typed after it echoes.
        EchoOff quiet;
        std::fputs("Senha: ", stderr);
        std::fflush(stderr);
#ifdef _WIN32
        line = readConsoleLine();
#else
        std::optional<std::string> bytes = readByteLine();
        if (bytes) {
            auto wipe = qScopeGuard([&] { wipeSecret(*bytes); });
            line = decodePiped(*bytes);
        }
#endif
    }
    // The Enter that ended the password was not echoed either.
    std::fputs("\n", stderr);
    return line;
}
