#pragma once

#include "db/firebird/SqlValue.h"

#include <QDateTime>
#include <QString>

class TIBDataSet;

// A column of a dataset's current row. Reading converts from whatever the
// column holds; writing is only allowed while the dataset inserts a row.
class TField {
public:
    // dataSet may be null for the columns a query makes for itself.
    TField(TIBDataSet* dataSet, QString fieldName);
    virtual ~TField();
    TField(const TField&) = delete;
    TField& operator=(const TField&) = delete;

    const QString& FieldName() const { return m_fieldName; }
    bool Required() const { return m_required; }
    void setRequired(bool required) { m_required = required; }

    bool IsNull() const { return m_value.isNull(); }
    QString AsString() const { return m_value.toString(); }
    double AsFloat() const { return m_value.toDouble(describe()); }
    qint64 AsInteger() const { return m_value.toInteger(describe()); }
    QDateTime AsDateTime() const { return m_value.toDateTime(describe()); }

    virtual void setAsString(const QString& text);
    virtual void setAsFloat(double value);
    void setAsInteger(qint64 value);
    void setAsDateTime(const QDateTime& value);
    void Clear();

    const SqlValue& value() const { return m_value; }

protected:
    void store(SqlValue value);
    QString describe() const;

private:
    // The query and the dataset fill their rows' fields, without the edit
    // check, and a dataset destroyed first leaves its fields standing alone.
    friend class TIBDataSet;
    friend class TIBQuery;
    void load(SqlValue value) { m_value = std::move(value); }
    void forgetDataSet() { m_dataSet = nullptr; }

    TIBDataSet* m_dataSet;
    QString m_fieldName;
    bool m_required = false;
    SqlValue m_value;
};

// Text written to an integer field is read strictly: empty is NULL, digits
// with an optional sign are the value, anything else is refused.
class TIntegerField : public TField {
public:
    using TField::TField;
    void setAsString(const QString& text) override;
    void setAsFloat(double value) override;
};

class TFloatField : public TField {
public:
    using TField::TField;
    void setAsString(const QString& text) override;
};

// Text of at most size characters; a longer text is refused, never cut.
class TIBStringField : public TField {
public:
    TIBStringField(TIBDataSet* dataSet, QString fieldName, int size);
    int Size() const { return m_size; }
    void setAsString(const QString& text) override;
    void setAsFloat(double value) override;

private:
    int m_size;
};

class TDateTimeField : public TField {
public:
    using TField::TField;
    void setAsString(const QString& text) override;
};
