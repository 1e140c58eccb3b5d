#include "DatabaseError.h"

#include "FirebirdApi.h"

#include <QStringDecoder>
#include <vector>

namespace {

// Codes after which the attachment is of no further use.
bool isBrokenConnectionCode(intptr_t code)
{
    switch (code) {
    case isc_network_error:
    case isc_net_read_err:
    case isc_net_write_err:
    case isc_lost_db_connection:
    case isc_att_shutdown:
    case isc_shutdown:
    case isc_unavailable:
        return true;
    default:
        return false;
    }
}

// Server texts come in the connection's character set when they carry data
// (a trigger's message, a key value) and in ASCII otherwise.
QString decodeServerText(const char* text, int length)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString decoded = utf8(QByteArrayView(text, length));
    if (!utf8.hasError())
        return decoded;
    QStringDecoder cp1252("windows-1252");
    return cp1252(QByteArrayView(text, length));
}

} // namespace

DatabaseError::DatabaseError(QString message, long code, QString sqlState)
    : m_message(std::move(message)), m_code(code), m_sqlState(std::move(sqlState)),
      m_utf8(m_message.toStdString())
{
}

DatabaseError DatabaseError::fromStatus(Firebird::IMaster* master, Firebird::IStatus* status)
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
    bool lost = false;
    QString sqlState;
    const intptr_t* v = status->getErrors();
    while (v && *v != isc_arg_end) {
        const intptr_t kind = v[0];
        if (kind == isc_arg_gds) {
            if (!firstCode)
                firstCode = long(v[1]);
            lost = lost || isBrokenConnectionCode(v[1]);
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

    DatabaseError error(decodeServerText(buffer.data(), int(length)), firstCode, sqlState);
    error.m_connectionLost = lost;
    return error;
}
