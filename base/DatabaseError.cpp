/*
 * Builds a database error, keeping a UTF-8 copy that what() points into.
 */
#include "base/DatabaseError.h"

DatabaseError::DatabaseError(QString message, long code, QString sqlState)
    : m_message(std::move(message)), m_code(code), m_sqlState(std::move(sqlState)),
      m_utf8(m_message.toStdString())
{
}
