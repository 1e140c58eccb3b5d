#pragma once

#include <QString>
#include <cstdio>

// Text for the person at the console. A Windows console shows it as its own
// characters whatever its code page (850 at a Brazilian cmd); written to a
// file or a pipe, and everywhere on Linux, it is UTF-8.
class ConsoleText {
public:
    explicit ConsoleText(FILE* stream) : m_stream(stream) {}
    ConsoleText& operator<<(const QString& text);
    ConsoleText& operator<<(const char* utf8) { return *this << QString::fromUtf8(utf8); }
    ConsoleText& operator<<(char c) { return *this << QString(QLatin1Char(c)); }

private:
    FILE* m_stream;
};

ConsoleText& out();
ConsoleText& err();
