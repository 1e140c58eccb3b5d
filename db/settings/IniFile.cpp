/*
 * Holds an INI file as lines that each keep their raw bytes beside the decoded text, so an edit
 * re-encodes only the lines it touches and the others are written back byte for byte. parse takes
 * the encoding from the byte order mark, splits the lines and marks those that do not decode;
 * parseLine then classifies a line whenever a lookup or an edit needs it. A problem of the whole
 * file leaves no lines and is returned for every key, while a line's problem concerns only the key
 * on it. Edits stay in memory until save.
 */
#include "db/settings/IniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

namespace {

// The blanks Windows' profile reader drops around names and values.
bool isBlank(QChar c)
{
    // The list is narrower than what QString::trimmed drops: a no-break space at the edge of a
    // value stays part of it.
    const char16_t u = c.unicode();
    return u == u' ' || u == u'\t' || u == u'\r' || u == u'\n' || u == u'\v' || u == u'\f' || u == 0x1A;
}

QString trimmedBlanks(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

// True only when there is a backslash and they all come in pairs: C:\\db\\x passes, while C:\db
// and \\srv\db fail on their single one. Text without a backslash gives false, as there is nothing
// to halve or double.
bool backslashesAllDoubled(const QString& text)
{
    if (!text.contains(QLatin1Char('\\')))
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != QLatin1Char('\\'))
            continue;
        if (i + 1 == text.size() || text[i + 1] != QLatin1Char('\\'))
            return false;
        // Steps over the second of the pair, so that three in a row are seen as one pair and a
        // single one.
        ++i;
    }
    return true;
}

// The size check keeps a lone quote from counting as both its opening and its closing one.
bool quotedPair(const QString& text)
{
    return text.size() >= 2 && (text.front() == QLatin1Char('"') || text.front() == QLatin1Char('\''))
           && text.back() == text.front();
}

bool hasLoneSurrogate(const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A high surrogate followed by a low one is a whole character and is skipped as a pair;
        // any other surrogate, a low one that comes first included, stands alone.
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        else if (text[i].isSurrogate())
            return true;
    }
    return false;
}

QString native(const QString& path) { return QDir::toNativeSeparators(path); }

} // namespace

// Undoes iniValueToWrite, the quotes first and then the doubling: "C:\\db" in quotes becomes
// C:\\db and then C:\db. One pair of quotes goes, no more, and a path with single backslashes is
// left as it stands.
QString iniValueAsRead(QString raw)
{
    if (quotedPair(raw))
        raw = raw.mid(1, raw.size() - 2);
    if (backslashesAllDoubled(raw))
        raw.replace(QStringLiteral("\\\\"), QStringLiteral("\\"));
    return raw;
}

QString iniValueToWrite(const QString& text)
{
    QString written = text;
    // Text that already looks doubled would be halved when read: \\srv would come back as \srv.
    // Written as \\\\srv, it comes back whole. C:\db needs nothing, since its single backslash
    // prevents the halving.
    if (backslashesAllDoubled(written))
        written.replace(QStringLiteral("\\"), QStringLiteral("\\\\"));
    // Reading drops blanks at the edges and one pair of quotes, so a value that has either gets an
    // outer pair to lose. This comes after the doubling, the reverse of the order in
    // iniValueAsRead.
    if (!written.isEmpty() && (isBlank(written.front()) || isBlank(written.back()) || quotedPair(written)))
        written = QLatin1Char('"') + written + QLatin1Char('"');
    return written;
}

IniFile IniFile::read(const QString& path)
{
    QFile file(path);
    // A missing file is no problem, only an empty one that knows its path, so that values can be
    // set in it and save can create it.
    if (!file.exists()) {
        IniFile empty;
        empty.m_path = path;
        return empty;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        IniFile unreadable;
        unreadable.m_path = path;
        unreadable.m_problem =
            QStringLiteral("Não foi possível ler %1: %2.").arg(native(path), file.errorString());
        return unreadable;
    }
    return parse(file.readAll(), path);
}

IniFile IniFile::parse(const QByteArray& bytes, const QString& path)
{
    IniFile ini;
    ini.m_path = path;
    QByteArray body = bytes;
    if (bytes.startsWith("\xFF\xFE")) {
        ini.m_encoding = Encoding::Utf16Le;
    } else if (bytes.startsWith("\xFE\xFF")) {
        ini.m_encoding = Encoding::Utf16Be;
    } else if (bytes.startsWith("\xEF\xBB\xBF")) {
        ini.m_encoding = Encoding::Utf8Bom;
    }
    // The mark is kept as bytes and taken off the body; bytes() puts it back in front, so the file
    // keeps its encoding when saved.
    ini.m_bom = bytes.left(ini.m_encoding == Encoding::Utf8Bom ? 3 : ini.m_encoding == Encoding::Plain ? 0 : 2);
    body.remove(0, ini.m_bom.size());

    if (ini.m_encoding == Encoding::Utf16Le || ini.m_encoding == Encoding::Utf16Be) {
        if (body.size() % 2) {
            ini.m_problem = QStringLiteral("%1 está em UTF-16 (Unicode), mas termina no meio de um caractere: "
                                           "grave-o de novo.")
                                .arg(native(path));
            return ini;
        }
        const bool little = ini.m_encoding == Encoding::Utf16Le;
        // Code unit by code unit, so that a lone surrogate stays one and
        // is refused, never replaced.
        QString text(body.size() / 2, Qt::Uninitialized);
        for (qsizetype i = 0; i < text.size(); ++i) {
            const auto lo = uchar(body[2 * i + (little ? 0 : 1)]);
            const auto hi = uchar(body[2 * i + (little ? 1 : 0)]);
            text[i] = QChar(char16_t(lo | (hi << 8)));
        }
        qsizetype start = 0;
        while (start < text.size()) {
            qsizetype end = text.indexOf(QLatin1Char('\n'), start);
            end = end < 0 ? text.size() : end + 1;
            Line line;
            // Offsets in the text count code units of two bytes: a line from 10 to 25 is the 30
            // bytes of the body from byte 20 on.
            line.raw = body.mid(2 * start, 2 * (end - start));
            line.text = text.mid(start, end - start);
            // The end is kept apart, exactly as found, so that a changed line can be given its own
            // end again.
            while (line.text.endsWith(QLatin1Char('\n')) || line.text.endsWith(QLatin1Char('\r'))) {
                line.end.prepend(line.text.back());
                line.text.chop(1);
            }
            if (hasLoneSurrogate(line.text))
                line.problem = QStringLiteral("A linha %1 de %2 tem um caractere UTF-16 partido (um surrogate "
                                              "sozinho), que não é texto: corrija-a.")
                                   .arg(ini.m_lines.size() + 1)
                                   .arg(native(path));
            ini.m_lines.push_back(std::move(line));
            start = end;
        }
        return ini;
    }

    // UTF-16 without its mark shows itself by the zero bytes beside its ASCII letters; read as
    // UTF-8, no key in it would ever match.
    if (body.contains('\0')) {
        ini.m_problem = QStringLiteral("%1 tem bytes nulos: se foi gravado como Unicode (UTF-16), falta a marca do "
                                       "início (BOM). Grave-o de novo em UTF-8 ou como Unicode.")
                            .arg(native(path));
        return ini;
    }
    qsizetype start = 0;
    while (start < body.size()) {
        // The split is made on bytes, before decoding, so that a bad byte spoils its own line and
        // no other. In UTF-8 the byte of a line feed never occurs inside another character.
        qsizetype end = body.indexOf('\n', start);
        end = end < 0 ? body.size() : end + 1;
        Line line;
        line.raw = body.mid(start, end - start);
        QByteArray content = line.raw;
        while (content.endsWith('\n') || content.endsWith('\r')) {
            line.end.prepend(QLatin1Char(content.back()));
            content.chop(1);
        }
        // Stateless, so that a character cut off at the end of the line counts as an error instead
        // of being held back for more input.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        line.text = utf8.decode(content);
        if (utf8.hasError()) {
#ifdef Q_OS_WIN
            // Only a file without a mark may fall back to the system's code page; one marked as
            // UTF-8 has said what it is, and its bad line becomes a problem. The ansi flag later
            // tells encode what to write new lines in.
            if (ini.m_encoding == Encoding::Plain) {
                QStringDecoder ansi(QStringDecoder::System);
                line.text = ansi.decode(content);
                line.ansi = true;
            }
#endif
            if (!line.ansi) {
                // Latin-1 gives every byte a character, so the ASCII key name stays readable and
                // the problem can be reported for that key.
                line.text = QString::fromLatin1(content);
                line.problem = QStringLiteral("A linha %1 de %2 não está em UTF-8: grave o arquivo em UTF-8.")
                                   .arg(ini.m_lines.size() + 1)
                                   .arg(native(path));
            }
        }
        ini.m_lines.push_back(std::move(line));
        start = end;
    }
    return ini;
}

IniFile::Parsed IniFile::parseLine(const QString& text)
{
    Parsed parsed;
    const QString line = trimmedBlanks(text);
    if (line.isEmpty())
        return parsed;
    if (line.startsWith(QLatin1Char('['))) {
        // The last bracket closes the name, so [a]b] names a]b, and what follows it is ignored. In
        // [database] it is at 9, which gives the 8 characters from 1 on. Without a closing bracket
        // the line is taken as a key.
        const qsizetype close = line.lastIndexOf(QLatin1Char(']'));
        if (close > 0) {
            parsed.kind = Parsed::Section;
            parsed.name = line.mid(1, close - 1);
            return parsed;
        }
    }
    // Whatever is neither blank nor a header counts as a key, a comment line too: "; user=x" is a
    // key named "; user", which does not match user.
    parsed.kind = Parsed::Key;
    // The first equals sign divides the line, so a value may contain others.
    const qsizetype equals = text.indexOf(QLatin1Char('='));
    if (equals < 0) {
        parsed.name = line;
        return parsed;
    }
    parsed.name = trimmedBlanks(text.left(equals));
    qsizetype valueStart = equals + 1;
    while (valueStart < text.size() && isBlank(text[valueStart]))
        ++valueStart;
    // An offset into the untrimmed text, because setValue keeps all that stands before it. In "
    // user = bob" the sign is at 7 and the value starts at 9, so the indent and the spaces around
    // the sign survive a new value.
    parsed.valueStart = valueStart;
    parsed.value = iniValueAsRead(trimmedBlanks(text.mid(valueStart)));
    return parsed;
}

// Gives the header's index and the index just past the section's last line: with headers at 3 and
// 7 the result is {3, 7}, and the keys are looked for in 4 to 6. A later section of the same name
// is not considered.
std::optional<std::pair<qsizetype, qsizetype>> IniFile::firstSection(const QString& section) const
{
    for (qsizetype i = 0; i < qsizetype(m_lines.size()); ++i) {
        const Parsed header = parseLine(m_lines[i].text);
        if (header.kind != Parsed::Section || header.name.compare(section, Qt::CaseInsensitive) != 0)
            continue;
        qsizetype end = i + 1;
        while (end < qsizetype(m_lines.size()) && parseLine(m_lines[end].text).kind != Parsed::Section)
            ++end;
        return std::pair{i, end};
    }
    return std::nullopt;
}

std::optional<IniValue> IniFile::value(const QString& section, const QString& key) const
{
    if (!m_problem.isEmpty())
        return IniValue{QString(), m_path, 0, m_problem};
    const auto found = firstSection(section);
    if (!found)
        return std::nullopt;
    for (qsizetype i = found->first + 1; i < found->second; ++i) {
        const Parsed parsed = parseLine(m_lines[i].text);
        // The first line with the key decides, even when it has a problem or no equals sign; a
        // later duplicate is not consulted.
        if (parsed.kind != Parsed::Key || parsed.name.compare(key, Qt::CaseInsensitive) != 0)
            continue;
        if (!m_lines[i].problem.isEmpty())
            return IniValue{QString(), m_path, int(i + 1), m_lines[i].problem};
        if (!parsed.value)
            return std::nullopt;
        return IniValue{*parsed.value, m_path, int(i + 1), QString()};
    }
    return std::nullopt;
}

QStringList IniFile::sectionProblems(const QString& section) const
{
    if (!m_problem.isEmpty())
        return {m_problem};
    QStringList problems;
    if (const auto found = firstSection(section))
        for (qsizetype i = found->first + 1; i < found->second; ++i)
            if (!m_lines[i].problem.isEmpty() && parseLine(m_lines[i].text).kind == Parsed::Key)
                problems << m_lines[i].problem;
    return problems;
}

QByteArray IniFile::encode(const QString& text) const
{
    switch (m_encoding) {
    case Encoding::Utf16Le:
    case Encoding::Utf16Be: {
        QByteArray bytes;
        bytes.reserve(text.size() * 2);
        // The halves of a surrogate pair are written as two units in their order, which is what
        // UTF-16 requires.
        for (QChar c : text) {
            const char lo = char(c.unicode() & 0xFF);
            const char hi = char(c.unicode() >> 8);
            bytes.append(m_encoding == Encoding::Utf16Le ? lo : hi);
            bytes.append(m_encoding == Encoding::Utf16Le ? hi : lo);
        }
        return bytes;
    }
    case Encoding::Utf8Bom:
        return text.toUtf8();
    case Encoding::Plain:
        break;
    }
#ifdef Q_OS_WIN
    // A file Windows' own writer made is in the ANSI code page: a new line
    // goes in it too, so that Windows reads the whole file alike.
    for (const Line& line : m_lines)
        if (line.ansi) {
            QStringEncoder ansi(QStringEncoder::System);
            return QByteArray(ansi.encode(text));
        }
#endif
    return text.toUtf8();
}

// The first line that ends in a line feed decides for the lines added; the platform's own end
// serves when there is none.
QString IniFile::lineEnd() const
{
    for (const Line& line : m_lines)
        if (line.end.endsWith(QLatin1Char('\n')))
            return line.end.endsWith(QStringLiteral("\r\n")) ? QStringLiteral("\r\n") : QStringLiteral("\n");
#ifdef Q_OS_WIN
    return QStringLiteral("\r\n");
#else
    return QStringLiteral("\n");
#endif
}

// All refusals come before the first change to the lines, so a returned reason means that nothing
// was altered.
QString IniFile::setValue(const QString& section, const QString& key, const QString& text)
{
    for (QChar c : text)
        if (c.unicode() < 0x20 && c != QLatin1Char('\t'))
            return QStringLiteral("o valor tem uma quebra de linha ou um caractere de controle, que um arquivo "
                                  "INI não guarda");
    if (hasLoneSurrogate(text))
        return QStringLiteral("o valor tem um caractere UTF-16 partido, que não é texto");
    const QString written = iniValueToWrite(text);
    const QByteArray encoded = encode(written);
    // Bytes that differ from UTF-8 mean that encode used the code page. Decoding them again shows
    // whether a character was lost on the way.
    if (m_encoding == Encoding::Plain && encoded != written.toUtf8()) {
        QStringDecoder ansi(QStringDecoder::System);
        if (QString(ansi.decode(encoded)) != written)
            return QStringLiteral("%1 está na página de código do Windows (ANSI), que não tem todos os "
                                  "caracteres do valor: grave o arquivo em UTF-8 ou como Unicode e tente de novo")
                .arg(native(m_path));
    }
    const QString end = lineEnd();
    // The last line of a file may have no end: a line after it needs one.
    auto endLine = [&](Line& line) {
        // Without this, a key added after a last line "user=bob" would run on into bob. The end is
        // encoded as well, since in UTF-16 it takes two bytes for each character.
        if (!line.end.endsWith(QLatin1Char('\n'))) {
            line.end += end;
            line.raw += encode(end);
        }
    };
    auto newLine = [&](const QString& content) {
        Line line;
        line.text = content;
        line.end = end;
        line.raw = encode(content + end);
        return line;
    };
    const auto found = firstSection(section);
    if (!found) {
        if (!m_lines.empty())
            endLine(m_lines.back());
        m_lines.push_back(newLine(QLatin1Char('[') + section + QLatin1Char(']')));
        m_lines.push_back(newLine(key + QLatin1Char('=') + written));
        return {};
    }
    // Starting from the header puts the first key of an empty section right under it. Otherwise
    // the new key follows the last one, ahead of the blank lines before the next section.
    qsizetype lastKey = found->first;
    for (qsizetype i = found->first + 1; i < found->second; ++i) {
        Line& line = m_lines[i];
        const Parsed parsed = parseLine(line.text);
        if (parsed.kind != Parsed::Key)
            continue;
        lastKey = i;
        if (parsed.name.compare(key, Qt::CaseInsensitive) != 0)
            continue;
        // The key keeps its spelling and its place; the line its end.
        const QString prefix = parsed.value ? line.text.left(parsed.valueStart)
                                            : trimmedBlanks(line.text) + QLatin1Char('=');
        line.text = prefix + written;
        // bytes() writes raw alone, so a change to text that is not repeated here would never
        // reach the disk.
        line.raw = encode(line.text + line.end);
        // The part that would not decode was the old value, now replaced.
        line.problem.clear();
        return {};
    }
    endLine(m_lines[lastKey]);
    m_lines.insert(m_lines.begin() + lastKey + 1, newLine(key + QLatin1Char('=') + written));
    return {};
}

// Takes out every line with the key, in every section of that name, though value reads only the
// first. Were a duplicate left, it would come into effect once the first was gone.
void IniFile::remove(const QString& section, const QString& key)
{
    bool inSection = false;
    for (auto line = m_lines.begin(); line != m_lines.end();) {
        const Parsed parsed = parseLine(line->text);
        if (parsed.kind == Parsed::Section)
            inSection = parsed.name.compare(section, Qt::CaseInsensitive) == 0;
        // erase returns the line that follows, so the iterator moves on only when nothing was
        // removed.
        if (inSection && parsed.kind == Parsed::Key && parsed.name.compare(key, Qt::CaseInsensitive) == 0)
            line = m_lines.erase(line);
        else
            ++line;
    }
}

QByteArray IniFile::bytes() const
{
    QByteArray all = m_bom;
    for (const Line& line : m_lines)
        all += line.raw;
    return all;
}

QString IniFile::save() const
{
    const QFileInfo info(m_path);
    if (!QDir().mkpath(info.absolutePath()))
        return QStringLiteral("Não foi possível criar a pasta %1.").arg(native(info.absolutePath()));
    // QSaveFile writes to a temporary file that replaces the old one at commit, so a failure
    // before that leaves the old settings whole.
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes()) < 0 || !file.commit())
        return QStringLiteral("Não foi possível gravar as configurações em %1: %2.").arg(native(m_path), file.errorString());
    return {};
}
