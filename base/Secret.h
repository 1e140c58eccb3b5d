#pragma once

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <cstring>
#include <string>

// Overwrites a password's characters before its memory is let go of, so
// that no copy lingers in the process for a memory dump to show. A string
// shared with another holder is copied first by the write: the copy is
// wiped here, and the other holder wipes its own.
inline void wipeSecret(QString& secret)
{
    std::fill(secret.begin(), secret.end(), QChar(u'\0'));
    secret.clear();
}

inline void wipeSecret(QByteArray& secret)
{
    secret.fill('\0');
    secret.clear();
}

inline void wipeSecret(std::string& secret)
{
    std::fill(secret.begin(), secret.end(), '\0');
    secret.clear();
}

// A buffer that a library holds and hands out read-only, such as a
// parameter builder's: its own memory, overwritten in place.
inline void wipeSecret(const unsigned char* buffer, size_t length)
{
    if (buffer)
        std::memset(const_cast<unsigned char*>(buffer), 0, length);
}
