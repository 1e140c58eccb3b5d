/*
 * Holds one database value under a kind tag and converts it on request. Each from function sets
 * the kind and the members which that kind uses; the to functions switch on the kind, give an
 * empty or zero result for Null, and throw conversionError where the value does not fit. Exact
 * numbers stay an integer with a scale, and scaledText writes them out as decimal text. The free
 * functions at the end read strict integer text and write floating-point numbers in their shortest
 * form.
 */
#include "db/firebird/SqlValue.h"

#include "base/DatabaseError.h"

#include <charconv>
#include <cmath>
#include <limits>

// The three texts go into one arg() call, which fills the places in a single pass, so a "%2"
// inside the user's text stays as typed.
RefusedBeforeSending conversionError(const QString& text, const QString& kind, const QString& what)
{
    return RefusedBeforeSending(QStringLiteral("'%1' não é um valor %2 válido para %3.").arg(text, kind, what),
                                QString::fromLatin1(kConversionSqlState));
}

namespace {

// Exact decimal text of integer / 10^-scale.
QString scaledText(qint64 integer, int scale)
{
    const bool negative = integer < 0;
    // Through unsigned so that the smallest qint64 has a magnitude too.
    const quint64 magnitude = negative ? quint64(0) - quint64(integer) : quint64(integer);
    QString digits = QString::number(magnitude);
    if (scale < 0) {
        const int decimals = -scale;
        // Pads with zeros so that a digit stands before the point: 5 with scale -2 becomes "005"
        // and then "0.05", while 399 becomes "3.99".
        if (digits.size() <= decimals)
            digits.prepend(QString(decimals - digits.size() + 1, QLatin1Char('0')));
        digits.insert(digits.size() - decimals, QLatin1Char('.'));
    }
    return negative ? QLatin1Char('-') + digits : digits;
}

// Rounds halves away from zero: 2.5 gives 3 and -2.5 gives -3. The upper bound is exclusive
// because 2^63 is a double but one more than the largest qint64; the lower bound, -2^63, fits.
// Infinity and NaN are refused.
qint64 roundedToInteger(double value, const QString& text, const QString& what)
{
    const double rounded = std::round(value);
    if (!std::isfinite(rounded) || rounded < -9.2233720368547758e18 || rounded >= 9.2233720368547758e18)
        throw conversionError(text, QStringLiteral("inteiro"), what);
    return qint64(rounded);
}

} // namespace

SqlValue SqlValue::fromInteger(qint64 integer, int scale)
{
    SqlValue v;
    v.m_kind = Kind::Integer;
    v.m_integer = integer;
    v.m_scale = scale;
    return v;
}

SqlValue SqlValue::fromFloat(double value)
{
    SqlValue v;
    v.m_kind = Kind::Float;
    v.m_float = value;
    return v;
}

SqlValue SqlValue::fromText(QString text)
{
    SqlValue v;
    v.m_kind = Kind::Text;
    v.m_text = std::move(text);
    return v;
}

SqlValue SqlValue::fromDate(QDate date)
{
    SqlValue v;
    v.m_kind = Kind::Date;
    // Date, Time and Timestamp share m_timestamp, so a date is stored at midnight.
    v.m_timestamp = QDateTime(date, QTime(0, 0));
    return v;
}

SqlValue SqlValue::fromTime(QTime time)
{
    SqlValue v;
    v.m_kind = Kind::Time;
    // A time needs some day to be a QDateTime. toDateTime returns this day along with the time;
    // toString leaves it out.
    v.m_timestamp = QDateTime(QDate(1899, 12, 30), time);
    return v;
}

SqlValue SqlValue::fromTimestamp(QDateTime timestamp)
{
    SqlValue v;
    v.m_kind = Kind::Timestamp;
    v.m_timestamp = std::move(timestamp);
    return v;
}

SqlValue SqlValue::fromBoolean(bool value)
{
    SqlValue v;
    v.m_kind = Kind::Boolean;
    v.m_integer = value ? 1 : 0;
    return v;
}

QString SqlValue::toString() const
{
    switch (m_kind) {
    case Kind::Null:
        return {};
    case Kind::Integer: {
        // An integral value in plain digits, as an integral double reads: a
        // product code kept as NUMERIC(15,2) is "123", not "123.00".
        const QString text = scaledText(m_integer, m_scale);
        const qsizetype point = text.indexOf(QLatin1Char('.'));
        // Drops the decimals only when all of them are zero: "123.00" has two zeros in two places
        // and becomes "123", while "123.50" stays whole.
        if (point >= 0 && QStringView(text).mid(point + 1).count(QLatin1Char('0')) == text.size() - point - 1)
            return text.left(point) == QLatin1String("-0") ? QStringLiteral("0") : text.left(point);
        return text;
    }
    case Kind::Float:
        return shortestText(m_float);
    case Kind::Text:
        return m_text;
    case Kind::Date:
        return m_timestamp.date().toString(Qt::ISODate);
    case Kind::Time:
        return m_timestamp.time().toString(QStringLiteral("HH:mm:ss"));
    case Kind::Timestamp:
        return m_timestamp.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    case Kind::Boolean:
        return m_integer ? QStringLiteral("True") : QStringLiteral("False");
    }
    return {};
}

double SqlValue::toDouble(const QString& what) const
{
    switch (m_kind) {
    case Kind::Null:
        return 0;
    case Kind::Integer:
        // Through the exact decimal text, so that 3.99 reads as the double
        // nearest to 3.99 rather than 399 / 100 computed in floating point.
        return scaledText(m_integer, m_scale).toDouble();
    case Kind::Float:
        return m_float;
    case Kind::Boolean:
        return double(m_integer);
    case Kind::Text: {
        bool ok = false;
        // Spaces around the number are dropped and the decimal sign is a point whatever the
        // locale. Empty text fails, unlike Null, which gives 0.
        const double value = m_text.trimmed().toDouble(&ok);
        if (!ok)
            throw conversionError(m_text, QStringLiteral("numérico"), what);
        return value;
    }
    case Kind::Date:
    case Kind::Time:
    case Kind::Timestamp:
        break;
    }
    throw conversionError(toString(), QStringLiteral("numérico"), what);
}

qint64 SqlValue::toInteger(const QString& what) const
{
    switch (m_kind) {
    case Kind::Null:
        return 0;
    case Kind::Integer: {
        if (m_scale == 0)
            return m_integer;
        // A scaled number is rounded, not refused: 250 with scale -2 is 2.50 and gives 3.
        return roundedToInteger(toDouble(what), toString(), what);
    }
    case Kind::Float:
        return roundedToInteger(m_float, toString(), what);
    case Kind::Boolean:
        return m_integer;
    case Kind::Text: {
        qint64 value = 0;
        if (!parseStrictInteger(m_text, value))
            throw conversionError(m_text, QStringLiteral("inteiro"), what);
        return value;
    }
    case Kind::Date:
    case Kind::Time:
    case Kind::Timestamp:
        break;
    }
    throw conversionError(toString(), QStringLiteral("inteiro"), what);
}

QDateTime SqlValue::toDateTime(const QString& what) const
{
    switch (m_kind) {
    case Kind::Null:
        return {};
    case Kind::Date:
    case Kind::Time:
    case Kind::Timestamp:
        return m_timestamp;
    case Kind::Text: {
        QDateTime parsed = QDateTime::fromString(m_text.trimmed(), Qt::ISODate);
        if (!parsed.isValid())
            throw conversionError(m_text, QStringLiteral("de data e hora"), what);
        return parsed;
    }
    default:
        throw conversionError(toString(), QStringLiteral("de data e hora"), what);
    }
}

// Leaves value untouched when it returns false.
bool parseStrictInteger(const QString& text, qint64& value)
{
    // A character that Latin-1 lacks turns into '?', at which the digit scan below stops, so such
    // text is refused.
    const QByteArray ascii = text.toLatin1();
    if (text.isEmpty() || ascii.size() != text.size())
        return false;
    const char* begin = ascii.constData();
    const char* end = begin + ascii.size();
    bool negative = false;
    if (*begin == '+' || *begin == '-') {
        negative = *begin == '-';
        ++begin;
    }
    if (begin == end)
        return false;
    quint64 magnitude = 0;
    // Into an unsigned type from_chars takes digits only. A second sign, a space or the "x" of
    // "0x1A" makes it fail or stop before end, and a number beyond quint64 gives an error.
    auto [ptr, ec] = std::from_chars(begin, end, magnitude);
    if (ec != std::errc() || ptr != end)
        return false;
    // The negative side reaches one further: 9223372036854775808 is accepted with a minus sign and
    // refused without one.
    const quint64 limit = quint64(std::numeric_limits<qint64>::max()) + (negative ? 1 : 0);
    if (magnitude > limit)
        return false;
    // Negated while still unsigned, since the smallest qint64 has no positive counterpart to
    // negate.
    value = negative ? qint64(quint64(0) - magnitude) : qint64(magnitude);
    return true;
}

namespace {

// One body for both types, because the shortest text depends on the type: a float needs fewer
// digits than the same value widened to double.
template <class Real>
QString shortest(Real value)
{
    // Room for the longest plain form, the largest double with its 309 digits.
    char buffer[400];
    // An integral value in plain digits: a code of 100000 held as a double
    // is "100000", never "1e+05".
    const bool integral = std::isfinite(value) && value == std::trunc(value);
    auto [ptr, ec] = integral ? std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed)
                              : std::to_chars(buffer, buffer + sizeof buffer, value);
    if (ec != std::errc())
        return QString::number(double(value), 'g', 17);
    return QString::fromLatin1(buffer, ptr - buffer);
}

} // namespace

QString shortestText(double value) { return shortest(value); }
QString shortestText(float value) { return shortest(value); }
