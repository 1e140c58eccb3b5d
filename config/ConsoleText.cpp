/*
 * Writes text to one stream, deciding at each call between wide characters for a Windows console
 * and UTF-8 bytes for anything else. Both ways flush, so output appears at once and in order.
 */
#include "config/ConsoleText.h"

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#endif

ConsoleText& ConsoleText::operator<<(const QString& text)
{
#ifdef _WIN32
    HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(m_stream)));
    DWORD mode = 0;
    if (handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode)) {
        // Bytes still in the C buffer go first, or this direct console write would overtake them.
        std::fflush(m_stream);
        const QString lines = QString(text).replace(QLatin1Char('\n'), QLatin1String("\r\n"));
        DWORD written = 0;
        WriteConsoleW(handle, reinterpret_cast<const wchar_t*>(lines.utf16()), DWORD(lines.size()), &written, nullptr);
        return *this;
    }
#endif
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), m_stream);
    std::fflush(m_stream);
    return *this;
}

ConsoleText& out()
{
    static ConsoleText stream(stdout);
    return stream;
}

ConsoleText& err()
{
    static ConsoleText stream(stderr);
    return stream;
}
