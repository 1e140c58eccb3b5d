#pragma once

#include <QByteArray>
#include <QString>

// The connection carries text in Windows-1252, converted by a table of our
// own: Qt's named codecs exist only where Qt was built with ICU.
namespace Win1252 {

// Strict: a character that has no Windows-1252 byte raises a conversion
// error naming the offending characters, instead of turning into '?' and
// matching or storing the wrong text. what names the value in the message,
// with its article ("o parâmetro BRR_BARRA").
QByteArray encode(const QString& text, const QString& what);

// Every byte reads as a character: the five that Windows-1252 leaves
// undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) become the control characters
// of the same number, as Windows itself reads them, so text that is only
// shown never fails over one of them.
QString decode(QByteArrayView bytes);

} // namespace Win1252
