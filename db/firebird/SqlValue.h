#pragma once

#include <QDateTime>
#include <QString>

class RefusedBeforeSending;

// One value as it travels between the program and the database: read from
// a column, bound to a parameter, or held by a field object.
class SqlValue {
public:
    enum class Kind { Null, Integer, Float, Text, Date, Time, Timestamp, Boolean };

    SqlValue() = default;
    // An exact number: integer / 10^-scale (scale is 0 or negative).
    static SqlValue fromInteger(qint64 integer, int scale = 0);
    static SqlValue fromFloat(double value);
    static SqlValue fromText(QString text);
    static SqlValue fromDate(QDate date);
    static SqlValue fromTime(QTime time);
    static SqlValue fromTimestamp(QDateTime timestamp);
    static SqlValue fromBoolean(bool value);

    Kind kind() const { return m_kind; }
    bool isNull() const { return m_kind == Kind::Null; }
    qint64 integer() const { return m_integer; }
    int scale() const { return m_scale; }
    const QString& text() const { return m_text; }

    // The conversions behind AsString, AsFloat, AsInteger and AsDateTime.
    // NULL gives empty text and zero; what names the value in an error.
    QString toString() const;
    double toDouble(const QString& what) const;
    qint64 toInteger(const QString& what) const;
    QDateTime toDateTime(const QString& what) const;

private:
    Kind m_kind = Kind::Null;
    qint64 m_integer = 0;
    int m_scale = 0;
    double m_float = 0;
    QString m_text;
    QDateTime m_timestamp;
};

// The refusal of text that is not a valid value of kind ("inteiro",
// "numérico", ...) for what ("o campo X"), with the conversion SQLSTATE.
RefusedBeforeSending conversionError(const QString& text, const QString& kind, const QString& what);

// Strict integer text: an optional sign and decimal digits, nothing else.
// The server's own coercion would round "123.5" or read "0x1A" and "1e3".
bool parseStrictInteger(const QString& text, qint64& value);

// The shortest text that reads back as the same double ("3.999", not
// "3.9990000000000001"); an integral value in plain digits ("100000").
QString shortestText(double value);
QString shortestText(float value);
