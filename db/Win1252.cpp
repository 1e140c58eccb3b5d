/*
 * Converts text to and from Windows-1252 and throws DatabaseError with the conversion SQLSTATE
 * when a value does not fit. Both directions combine the Qt converter's error flag with a scan for
 * undefined bytes, since a converter may map those to control characters without complaint. When
 * encode fails, it goes through the text again to find the character to name.
 */
#include "Win1252.h"

#include "DatabaseError.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace Win1252 {

namespace {

// The five bytes that Windows-1252 leaves undefined.
bool isUndefinedByte(char byte)
{
    // Where char is signed, 0x81 would read as -127 and match none of the values below.
    const auto b = static_cast<unsigned char>(byte);
    return b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D;
}

QString firstUnencodable(const QString& text)
{
    QStringEncoder encoder("windows-1252");
    for (qsizetype i = 0; i < text.size();) {
        // A surrogate pair is tested as one piece, so an emoji is reported whole and not as half a
        // character.
        const qsizetype width = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString piece = text.mid(i, width);
        (void)encoder.encode(piece);
        if (encoder.hasError())
            return piece;
        i += width;
    }
    // Empty when the encoder accepts every piece; encode then quotes the whole text.
    return {};
}

} // namespace

QByteArray encode(const QString& text, const QString& what)
{
    QStringEncoder encoder("windows-1252");
    QByteArray bytes = encoder.encode(text);
    bool undefined = false;
    for (char b : bytes)
        undefined = undefined || isUndefinedByte(b);
    if (encoder.hasError() || undefined) {
        const QString bad = firstUnencodable(text);
        throw DatabaseError(QStringLiteral("O caractere \"%1\" em %2 não existe no conjunto de "
                                           "caracteres da conexão (WIN1252).")
                                .arg(bad.isEmpty() ? text : bad, what),
                            0, QString::fromLatin1(kConversionSqlState));
    }
    return bytes;
}

QString decode(QByteArrayView bytes, const QString& what)
{
    bool undefined = false;
    for (char b : bytes)
        undefined = undefined || isUndefinedByte(b);
    QStringDecoder decoder("windows-1252");
    QString text = decoder.decode(bytes);
    if (decoder.hasError() || undefined)
        throw DatabaseError(QStringLiteral("O valor de %1 tem bytes que não são texto WIN1252.").arg(what),
                            0, QString::fromLatin1(kConversionSqlState));
    return text;
}

} // namespace Win1252
