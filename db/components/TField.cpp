/*
 * Turns written values into an SqlValue and keeps it as the column's value. Each setter ends in
 * store, which first asks the owning dataset whether a row is being inserted; typed fields convert
 * or check before that, so a refused value leaves the old one in place. A field joins its dataset
 * on construction and leaves it on destruction.
 */
#include "db/components/TField.h"

#include "db/components/TIBDataSet.h"
#include "base/DatabaseError.h"

#include <cmath>
#include <limits>

TField::TField(TIBDataSet* dataSet, QString fieldName) : m_dataSet(dataSet), m_fieldName(std::move(fieldName))
{
    if (m_dataSet)
        m_dataSet->addField(this);
}

TField::~TField()
{
    // Null when the field never had a dataset or the dataset was destroyed first; then there is no
    // list to leave.
    if (m_dataSet)
        m_dataSet->removeField(this);
}

QString TField::describe() const { return QStringLiteral("o campo %1").arg(m_fieldName); }

void TField::store(SqlValue value)
{
    if (m_dataSet)
        m_dataSet->checkInserting(m_fieldName);
    m_value = std::move(value);
}

void TField::setAsString(const QString& text) { store(SqlValue::fromText(text)); }
void TField::setAsFloat(double value) { store(SqlValue::fromFloat(value)); }
void TField::setAsInteger(qint64 value) { store(SqlValue::fromInteger(value)); }
void TField::setAsDateTime(const QDateTime& value) { store(SqlValue::fromTimestamp(value)); }
void TField::Clear() { store(SqlValue()); }

void TIntegerField::setAsString(const QString& text)
{
    if (text.isEmpty()) {
        store(SqlValue());
        return;
    }
    // Parsed in 64 bits so that a number past the 32-bit range is seen and refused: 2147483647 is
    // stored, 2147483648 throws.
    qint64 value = 0;
    if (!parseStrictInteger(text, value) || value < std::numeric_limits<qint32>::min()
        || value > std::numeric_limits<qint32>::max())
        throw conversionError(text, QStringLiteral("inteiro"), describe());
    store(SqlValue::fromInteger(value));
}

void TIntegerField::setAsFloat(double value)
{
    // Nothing is rounded: 3.0 stores 3, while 3.5, NaN and infinities throw. The range test also
    // keeps the cast below defined.
    if (!std::isfinite(value) || value != std::trunc(value) || value < double(std::numeric_limits<qint32>::min())
        || value > double(std::numeric_limits<qint32>::max()))
        throw conversionError(shortestText(value), QStringLiteral("inteiro"), describe());
    store(SqlValue::fromInteger(qint64(value)));
}

void TFloatField::setAsString(const QString& text)
{
    if (text.isEmpty()) {
        store(SqlValue());
        return;
    }
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok)
        throw conversionError(text, QStringLiteral("numérico"), describe());
    store(SqlValue::fromFloat(value));
}

TIBStringField::TIBStringField(TIBDataSet* dataSet, QString fieldName, int size)
    : TField(dataSet, std::move(fieldName)), m_size(size)
{
}

void TIBStringField::setAsString(const QString& text)
{
    if (text.size() > m_size)
        throw DatabaseError(QStringLiteral("O texto '%1' é longo demais para %2 (máximo de %3 caracteres).")
                                .arg(text, describe())
                                .arg(m_size),
                            0, QStringLiteral("22001"));
    store(SqlValue::fromText(text));
}

// Goes through setAsString so that the number's text meets the same length limit.
void TIBStringField::setAsFloat(double value) { setAsString(shortestText(value)); }

void TDateTimeField::setAsString(const QString& text)
{
    if (text.isEmpty()) {
        store(SqlValue());
        return;
    }
    store(SqlValue::fromTimestamp(SqlValue::fromText(text).toDateTime(describe())));
}
