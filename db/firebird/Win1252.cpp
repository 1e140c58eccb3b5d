/*
 * Converts between UTF-16 and Windows-1252 through one table, searched by value when encoding and
 * indexed by byte when decoding. Encoding gathers each distinct character it cannot convert before
 * it throws, so one message names them all.
 */
#include "db/firebird/Win1252.h"

#include "base/DatabaseError.h"

#include <QStringList>

#include <cstring>
#include <utility>

namespace Win1252 {

namespace {

// 0x80 to 0x9F; zero where Windows-1252 defines no character. Every other
// byte is the Unicode character of the same number.
constexpr char16_t kHighControls[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// The byte of one UTF-16 unit, or -1 when Windows-1252 has none.
int byteOf(char16_t unit)
{
    if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF))
        return unit;
    // The index is the offset from 0x80: U+20AC at 0 gives 0x80, U+0178 at 31 gives 0x9F. U+0081
    // matches nothing and gives -1, although decode yields it for byte 0x81.
    for (int i = 0; i < 32; ++i)
        if (kHighControls[i] != 0 && kHighControls[i] == unit)
            return 0x80 + i;
    return -1;
}

// "o parâmetro X" -> "no parâmetro X", as Portuguese contracts em + o.
QString withEm(const QString& what)
{
    // The space after each article keeps "os " from matching "o ", so "os campos" becomes "nos
    // campos".
    for (const auto& [article, contracted] : {std::pair{"o ", "no "}, {"a ", "na "}, {"os ", "nos "}, {"as ", "nas "}})
        if (what.startsWith(QLatin1String(article)))
            return QLatin1String(contracted) + what.mid(qsizetype(strlen(article)));
    return QStringLiteral("em ") + what;
}

QString shown(const QString& character)
{
    // toUcs4 joins a surrogate pair into one code point, shown as U+1F600, say, instead of two
    // halves.
    const char32_t code = character.toUcs4().value(0);
    const QString hex = QStringLiteral("%1").arg(uint(code), 4, 16, QLatin1Char('0')).toUpper();
    return QStringLiteral("\"%1\" (U+%2)").arg(character, hex);
}

} // namespace

QByteArray encode(const QString& text, const QString& what)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    QStringList bad;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const int byte = byteOf(text.at(i).unicode());
        if (byte >= 0) {
            bytes += char(byte);
            continue;
        }
        // A character beyond the BMP is two units: name it whole.
        const bool pair = text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
        const QString character = text.mid(i, pair ? 2 : 1);
        // The low surrogate was taken with its partner; without this step it would be reported
        // again by itself.
        if (pair)
            ++i;
        if (!bad.contains(shown(character)))
            bad << shown(character);
    }
    if (bad.isEmpty())
        return bytes;
    const QString message =
        bad.size() == 1
            ? QStringLiteral("O caractere %1 %2 não existe no conjunto de caracteres da conexão (WIN1252).")
            : QStringLiteral("Os caracteres %1 %2 não existem no conjunto de caracteres da conexão (WIN1252).");
    // Statement::runUnderCacheRule counts this type as the program's own refusal, so an adopted
    // statement is prepared afresh even when it is no select.
    throw RefusedBeforeSending(message.arg(bad.join(QStringLiteral(", ")), withEm(what)),
                               QString::fromLatin1(kConversionSqlState));
}

QString decode(QByteArrayView bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (const char b : bytes) {
        // Where char is signed, bytes from 0x80 up are negative and would miss the range test
        // below.
        const auto byte = static_cast<unsigned char>(b);
        const char16_t mapped = byte >= 0x80 && byte <= 0x9F ? kHighControls[byte - 0x80] : 0;
        *out++ = QChar(mapped ? mapped : char16_t(byte));
    }
    return text;
}

} // namespace Win1252
