#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// One value of a settings file, as the file holds it. A value that cannot
// be read as written has its reason in problem and no text.
struct IniValue {
    QString text;
    QString file;
    int line = 0;
    QString problem;
};

// A gondola.ini, read and edited as Windows' profile functions
// (GetPrivateProfileStringW, WritePrivateProfileStringW) read and edit a
// file, on every platform:
// - a file with a UTF-16 BOM (Notepad's "Unicode") is UTF-16, one with a
//   UTF-8 BOM is UTF-8; without a BOM a line is UTF-8 when it decodes as
//   such, otherwise the ANSI code page on Windows, and unreadable elsewhere;
// - lines end at LF (a CR before it belongs to the end); blanks (space, tab,
//   CR, VT, FF, Ctrl+Z) around a line, a key and a value do not count;
// - [name] opens a section, up to the line's last ']'; a line without '='
//   is a key with no value; section and key names are compared without
//   case, and the first section of a name, and the first key of a name in
//   it, are the ones that count;
// - a value between a pair of the same quotes (' or ") loses them; nothing
//   else is special: ';', ',', '#' and '%' are part of a value, and a line
//   that starts with ';' names a key nobody asks for;
// - one rule of our own: a value in which every backslash is doubled is the
//   form that earlier versions of gondola-config wrote (QSettings' escape),
//   and each pair is one backslash.
// Edits change only the lines of the key they name; every other line stays
// byte for byte, in the file's encoding and line ends.
class IniFile {
public:
    // Reads PATH; a file that is not there is an empty one. A file that is
    // there but cannot be read whole (no right to read it, UTF-16 cut in
    // half, NUL bytes without a UTF-16 BOM) has its reason in problem().
    static IniFile read(const QString& path);
    // The same rules over BYTES, which came from PATH.
    static IniFile parse(const QByteArray& bytes, const QString& path);

    const QString& path() const { return m_path; }
    const QString& problem() const { return m_problem; }
    // KEY of the first [SECTION]; nothing when it is not there or has no
    // value. When the file or the key's line cannot be read, the value's
    // problem says why.
    std::optional<IniValue> value(const QString& section, const QString& key) const;
    // Whether any value of [SECTION] cannot be read as written.
    QStringList sectionProblems(const QString& section) const;

    // KEY in the first [SECTION] becomes TEXT, where it stands; a new key
    // goes after the section's last key, a new section at the end. Returns
    // why it cannot, when TEXT cannot be held by the file's encoding (the
    // ANSI code page of a file in it), or is not one line of text.
    QString setValue(const QString& section, const QString& key, const QString& text);
    // Takes KEY out of every [SECTION], so that none of it counts.
    void remove(const QString& section, const QString& key);

    QByteArray bytes() const;
    // Writes the file to a temporary file beside it and renames it over
    // the old one: a failure leaves the old file whole. Returns why not.
    QString save() const;

private:
    enum class Encoding { Plain, Utf8Bom, Utf16Le, Utf16Be };
    struct Line {
        QByteArray raw;   // the bytes as they stand, end included
        QString text;     // without the end; Latin-1 when not decodable
        QString end;      // the CRs and LF that end it, or nothing
        QString problem;  // why the line cannot be read as written
        bool ansi = false;
    };
    struct Parsed {
        enum Kind { Blank, Section, Key } kind = Blank;
        QString name;
        std::optional<QString> value;
        qsizetype valueStart = 0;
    };
    static Parsed parseLine(const QString& text);
    // The lines of the first [SECTION]: its header's index, and one past its last line.
    std::optional<std::pair<qsizetype, qsizetype>> firstSection(const QString& section) const;
    QByteArray encode(const QString& text) const;
    QString lineEnd() const;

    QString m_path;
    QString m_problem;
    Encoding m_encoding = Encoding::Plain;
    QByteArray m_bom;
    std::vector<Line> m_lines;
};

// The value as the file's reader takes it, from what stands after '='.
QString iniValueAsRead(QString raw);
// What to write after '=' so that iniValueAsRead gives TEXT back.
QString iniValueToWrite(const QString& text);
