#pragma once

#include <QHash>
#include <QString>

// One value of a settings file, as the file holds it.
struct IniValue {
    QString text;
    QString file;
    int line = 0;
};

// The values of [SECTION] in the INI file at PATH, by their keys in lower
// case (names are compared without case, as Windows does); none when the
// file or the section is not there. The file is read once. What `set` wrote (QSettings' escapes: every backslash doubled) is
// read as QSettings reads it; a value with a backslash that QSettings would
// never have written alone (C:\Dados, a hand-written path, or one that Group
// Policy's Ini Files wrote) is taken as written, less one pair of enclosing
// quotes, as Windows' own reader takes it. A line that is not UTF-8 is read
// in the ANSI code page on Windows (what Windows' own writer leaves) and
// refused elsewhere. Throws DatabaseError naming the file and the line when
// a value cannot be read as written.
QHash<QString, IniValue> readIniSection(const QString& path, const QString& section);
