#pragma once

#include "db/firebird/SqlValue.h"

#include <QDateTime>

// A value bound to a named parameter of a statement; unset is NULL.
class TParam {
public:
    void setAsString(const QString& text) { m_value = SqlValue::fromText(text); }
    void setAsInteger(qint64 value) { m_value = SqlValue::fromInteger(value); }
    void setAsFloat(double value) { m_value = SqlValue::fromFloat(value); }
    void setAsDateTime(const QDateTime& value) { m_value = SqlValue::fromTimestamp(value); }
    void Clear() { m_value = SqlValue(); }

    const SqlValue& value() const { return m_value; }

private:
    SqlValue m_value;
};
