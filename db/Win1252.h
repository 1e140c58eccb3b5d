#pragma once

#include <QByteArray>
#include <QString>

// The connection carries text in Windows-1252. Both directions are strict: a
// character that has no Windows-1252 byte, or a byte that has no character,
// raises a conversion error instead of turning into '?' and matching or
// storing the wrong text.
namespace Win1252 {

// what: names the value in the error message ("o parâmetro BRR_BARRA").
QByteArray encode(const QString& text, const QString& what);
QString decode(QByteArrayView bytes, const QString& what);

} // namespace Win1252
