/*
 * Reads one line from standard input and, when that input is a terminal, wraps the read in a
 * prompt and a scope guard that silences the echo. Piped input skips both, so a script sees no
 * prompt. The prompt and the closing newline go to stderr, which keeps them out of stdout.
 */
#include "PasswordPrompt.h"

#include <cstdio>
#include <iostream>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <termios.h>
#include <unistd.h>
#endif

namespace {

// Turns the terminal's echo off while it lives.
class EchoOff {
public:
    EchoOff()
    {
#ifdef _WIN32
        m_console = GetStdHandle(STD_INPUT_HANDLE);
        m_active = GetConsoleMode(m_console, &m_mode) && SetConsoleMode(m_console, m_mode & ~ENABLE_ECHO_INPUT);
#else
        m_active = tcgetattr(STDIN_FILENO, &m_mode) == 0;
        if (m_active) {
            termios quiet = m_mode;
            quiet.c_lflag &= tcflag_t(~ECHO);
            m_active = tcsetattr(STDIN_FILENO, TCSANOW, &quiet) == 0;
        }
#endif
    }
    ~EchoOff()
    {
        // True only when the mode was both read and changed, so a constructor that failed leaves
        // nothing to restore.
        if (!m_active)
            return;
#ifdef _WIN32
        SetConsoleMode(m_console, m_mode);
#else
        tcsetattr(STDIN_FILENO, TCSANOW, &m_mode);
#endif
    }
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;

private:
    bool m_active = false;
#ifdef _WIN32
    HANDLE m_console = nullptr;
    DWORD m_mode = 0;
#else
    termios m_mode{};
#endif
};

bool stdinIsTerminal()
{
#ifdef _WIN32
    return _isatty(_fileno(stdin));
#else
    return isatty(STDIN_FILENO);
#endif
}

std::optional<std::string> readLine()
{
    std::string line;
    // An empty line gives an empty string; only end of input or a failed read with nothing
    // extracted gives nullopt.
    if (!std::getline(std::cin, line) && line.empty())
        return std::nullopt;
    // Piped text with CRLF ends can leave a CR here, which would otherwise count as part of the
    // password.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

} // namespace

std::optional<std::string> readPasswordLine()
{
    if (!stdinIsTerminal())
        return readLine();
    std::optional<std::string> line;
    {
        // Off before the prompt shows, so that nothing typed after it echoes.
        EchoOff quiet;
        std::fputs("Senha: ", stderr);
        std::fflush(stderr);
        line = readLine();
    }
    // The Enter that ended the password was not echoed either.
    std::fputs("\n", stderr);
    return line;
}
