#pragma once

#include <QString>

#include <optional>

// One value of a settings file, as the file holds it.
struct IniValue {
    QString text;
    QString file;
    int line = 0;
};

// The value of KEY in [SECTION] of the INI file at PATH (names compared
// without case, as Windows does); nullopt when the file or the key is not
// there. What `set` wrote (QSettings' escapes: every backslash doubled) is
// read as QSettings reads it; a value with a backslash that QSettings would
// never have written alone (C:\Dados, a hand-written path, or one that Group
// Policy's Ini Files wrote) is taken as written, less one pair of enclosing
// quotes, as Windows' own reader takes it. A line that is not UTF-8 is read
// in the ANSI code page on Windows (what Windows' own writer leaves) and
// refused elsewhere. Throws DatabaseError naming the file and the line when
// a value cannot be read as written.
std::optional<IniValue> readIniValue(const QString& path, const QString& section, const QString& key);
