#include "db/firebird/FbStatus.h"

#include "db/firebird/Win1252.h"

#include <QStringDecoder>
#include <vector>

namespace {

// Server texts come in the connection's character set when they carry data
// (a trigger's message, a key value) and in ASCII otherwise.
QString decodeServerText(const char* text, int length)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString decoded = utf8(QByteArrayView(text, length));
    if (!utf8.hasError())
        return decoded;
    return Win1252::decode(QByteArrayView(text, length));
}

} // namespace

DatabaseError FbStatus::error(Firebird::IMaster* master, Firebird::IStatus* status)
{
    // formatStatus cuts at the buffer's end: grow until the text fits.
    std::vector<char> buffer(1024);
    unsigned length = 0;
    for (;;) {
        length = master->getUtilInterface()->formatStatus(buffer.data(), unsigned(buffer.size()), status);
        if (length + 1 < buffer.size())
            break;
        buffer.resize(buffer.size() * 2);
    }

    long firstCode = 0;
    QString sqlState;
    const intptr_t* v = status->getErrors();
    while (v && *v != isc_arg_end) {
        const intptr_t kind = v[0];
        if (kind == isc_arg_gds) {
            if (!firstCode)
                firstCode = long(v[1]);
            v += 2;
        } else if (kind == isc_arg_sql_state) {
            sqlState = QString::fromLatin1(reinterpret_cast<const char*>(v[1]));
            v += 2;
        } else if (kind == isc_arg_cstring) {
            v += 3;
        } else {
            v += 2;
        }
    }

    return DatabaseError(decodeServerText(buffer.data(), int(length)), firstCode, sqlState);
}
