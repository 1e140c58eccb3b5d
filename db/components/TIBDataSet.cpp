/*
 * Collects new rows through field objects and sends them to the server later. Open only marks the
 * dataset active; Insert blanks the fields and allows writing, Post copies their values into the
 * pending list, and ApplyUpdates runs the insert command for each pending row. The select runs on
 * the first RecordCount, to check the fields against its columns and count its rows. Pending rows
 * hold values by field position, so the set of fields must not change between Post and
 * ApplyUpdates.
 */
#include "db/components/TIBDataSet.h"

#include "db/components/TField.h"
#include "db/components/TIBTransaction.h"
#include "db/firebird/StatementCache.h"

#include <algorithm>

TIBDataSet::TIBDataSet(TIBDatabase* database, TIBTransaction* transaction)
    : m_database(database), m_transaction(transaction)
{
    // Both pointers are used at once and must not be null. Registering lets the connection and the
    // transaction close this dataset, or make it drop its pointer, before they go.
    m_database->registerDataSet(this);
    m_transaction->registerDataSet(this);
}

TIBDataSet::~TIBDataSet()
{
    // Closes while the field list is still whole, since Close blanks every field. The fields
    // belong to others and may outlive the dataset, so each is then told to drop its pointer.
    Close();
    for (TField* field : m_fields)
        field->forgetDataSet();
    if (m_database)
        m_database->unregisterDataSet(this);
    if (m_transaction)
        m_transaction->unregisterDataSet(this);
}

void TIBDataSet::forgetDatabase() noexcept
{
    // The select statement was built on this connection, so it is released before the pointer is
    // cleared. The null pointer then keeps the destructor from unregistering with an object that
    // is gone.
    Close();
    m_database = nullptr;
}

void TIBDataSet::forgetTransaction() noexcept
{
    Close();
    m_transaction = nullptr;
}

void TIBDataSet::removeField(TField* field)
{
    m_fields.erase(std::remove(m_fields.begin(), m_fields.end(), field), m_fields.end());
}

void TIBDataSet::checkInserting(const QString& fieldName) const
{
    if (!m_inserting)
        throw DatabaseError(
            QStringLiteral("O campo %1 só pode ser alterado durante a inclusão de um registro.").arg(fieldName));
}

void TIBDataSet::Open()
{
    if (m_active)
        return;
    if (!m_database)
        throw connectionGone();
    if (!m_transaction)
        throw transactionGone();
    // The select runs when its rows are first asked for: a dataset opened
    // only to insert rows sends nothing for it.
    m_active = true;
    m_selected = false;
    m_recordCount = 0;
}

void TIBDataSet::runSelect()
{
    if (m_selected || !m_active)
        return;
    if (!m_database || !m_transaction)
        throw m_database ? transactionGone() : connectionGone();
    auto select = std::make_unique<Statement>(m_database->connection(), *m_transaction);
    select->prepare(SelectSQL.Text());
    if (!select->parameterNames().isEmpty())
        throw DatabaseError(QStringLiteral("O comando de seleção do conjunto de dados não pode ter parâmetros."));
    // Checked before the select is opened, so a field naming no column fails without running it.
    // Columns without a field are accepted.
    for (const TField* field : m_fields) {
        const bool present = std::any_of(select->columnNames().begin(), select->columnNames().end(),
                                         [&](const QString& column) {
                                             return column.compare(field->FieldName(), Qt::CaseInsensitive) == 0;
                                         });
        if (!present)
            throw DatabaseError(QStringLiteral("Campo '%1' não encontrado na tabela.").arg(field->FieldName()));
    }
    select->open({});
    std::vector<SqlValue> row;
    int rows = 0;
    // The rows are only counted; their values are not kept or loaded into the fields.
    while (select->fetch(row))
        ++rows;
    // The statement and the flag are set only after everything succeeded, so a failure above
    // leaves the select to be tried again by the next RecordCount.
    m_select = std::move(select);
    // Added rather than assigned, because Post may have counted rows already: 2 posted and 5 read
    // give 7.
    m_recordCount += rows;
    m_selected = true;
}

int TIBDataSet::RecordCount()
{
    runSelect();
    return m_recordCount;
}

void TIBDataSet::Close() noexcept
{
    m_select.reset();
    m_selected = false;
    // Rows posted but not applied are dropped here without being sent, so ApplyUpdates must come
    // before Close.
    m_pending.clear();
    m_inserting = false;
    m_active = false;
    m_recordCount = 0;
    for (TField* field : m_fields)
        field->load(SqlValue());
}

void TIBDataSet::Insert()
{
    if (!m_active)
        throw DatabaseError(QStringLiteral("O conjunto de dados não está aberto."));
    // Uses load, not store, as the insert state is not set yet. A second Insert without a Post
    // discards what was written to the fields.
    for (TField* field : m_fields)
        field->load(SqlValue());
    m_inserting = true;
}

void TIBDataSet::Post()
{
    if (!m_inserting)
        throw DatabaseError(QStringLiteral("Não há registro em inclusão para gravar."));
    std::vector<SqlValue> row;
    for (const TField* field : m_fields) {
        // A throw here leaves the insert state on and caches nothing, so the caller can fill in
        // the missing field and call Post again.
        if (field->Required() && field->IsNull())
            throw DatabaseError(QStringLiteral("O campo %1 precisa de um valor.").arg(field->FieldName()));
        row.push_back(field->value());
    }
    m_pending.push_back(std::move(row));
    m_inserting = false;
    ++m_recordCount;
}

void TIBDataSet::ApplyUpdates()
{
    if (m_pending.empty())
        return;
    if (!m_database)
        throw connectionGone();
    if (!m_transaction)
        throw transactionGone();
    Statement insert(m_database->connection(), *m_transaction);
    // An insert that ran before goes to the server with its values in one
    // call, without a prepare of its own.
    const QString sql = InsertSQL.Text();
    insert.prepareOrAdopt(sql, m_database->statementCache());
    while (!m_pending.empty()) {
        // A reference into the list, valid until the erase at the end of the loop; the values are
        // copied out before that.
        const std::vector<SqlValue>& row = m_pending.front();
        std::vector<SqlValue> values;
        for (const QString& name : insert.parameterNames()) {
            const auto field = std::find_if(m_fields.begin(), m_fields.end(), [&](const TField* f) {
                return f->FieldName().compare(name, Qt::CaseInsensitive) == 0;
            });
            if (field == m_fields.end())
                throw DatabaseError(QStringLiteral("O parâmetro %1 do comando de inclusão não tem campo.").arg(name));
            // The field's place in m_fields is also its value's place in the row, because Post
            // filled the row in that order.
            values.push_back(row[size_t(field - m_fields.begin())]);
        }
        insert.runUnderCacheRule(sql, m_database->statementCache(), false, [&] {
            insert.execute(values);
            return Attempt::Ran;
        });
        // Removed only once the insert succeeded, so rows go out in posting order. If the second
        // of three is refused, the first is already gone from the list and two stay pending.
        m_pending.erase(m_pending.begin());
    }
}

TField& TIBDataSet::FieldByName(const QString& name)
{
    for (TField* field : m_fields)
        if (field->FieldName().compare(name, Qt::CaseInsensitive) == 0)
            return *field;
    throw DatabaseError(QStringLiteral("Campo '%1' não encontrado.").arg(name));
}
