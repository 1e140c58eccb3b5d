// The location's parser on any text, UTF-8 or raw UTF-16 (lone surrogates
// included): no crash, no undefined behaviour.
#include "db/net/ServerAddress.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QString utf16(bytes.size() / 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < utf16.size(); ++i)
        utf16[i] = QChar(char16_t(uchar(bytes[2 * i]) | (uchar(bytes[2 * i + 1]) << 8)));
    for (const QString& location : {QString::fromUtf8(bytes), utf16}) {
        const ServerAddress address = serverAddressOf(location);
        (void)address;
        (void)locationFormProblem(location);
        (void)isPlainLocalPath(location);
        (void)isNamedPipeLocation(location);
        (void)locationWithHost(location, QStringLiteral("outro-servidor"));
    }
    return 0;
}
