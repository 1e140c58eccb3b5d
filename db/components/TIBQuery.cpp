/*
 * Runs a select and keeps its rows in memory, with field objects showing the first one. Parameters
 * are parsed from the SQL text and set by name, Prepare readies a statement, and Open binds the
 * values and takes one of two paths: a statement known from the cache is tried for a single row
 * without a cursor, any other is opened with a cursor and its first row fetched. FetchAll reads
 * the rest. Revision numbers of the SQL text decide when parsing and preparing must be repeated.
 */
#include "db/components/TIBQuery.h"

#include "db/components/TIBTransaction.h"
#include "db/firebird/NamedParameters.h"
#include "db/firebird/StatementCache.h"

TIBQuery::TIBQuery(TIBDatabase* database, TIBTransaction* transaction)
    : m_database(database), m_transaction(transaction)
{
    m_database->registerDataSet(this);
    m_transaction->registerDataSet(this);
}

TIBQuery::~TIBQuery()
{
    // The statement was built on the connection and the transaction, so it is released before the
    // query unregisters from either.
    Close();
    if (m_database)
        m_database->unregisterDataSet(this);
    if (m_transaction)
        m_transaction->unregisterDataSet(this);
}

void TIBQuery::forgetDatabase() noexcept
{
    Close();
    m_database = nullptr;
}

void TIBQuery::forgetTransaction() noexcept
{
    Close();
    m_transaction = nullptr;
}

void TIBQuery::parseParameters()
{
    // New SQL text replaces every parameter with a blank one, so values must be set after the
    // text. It also ends the life of references that ParamByName returned earlier.
    if (m_parsedRevision == SQL.revision())
        return;
    m_parameterOrder = toPositional(SQL.Text()).names;
    std::map<QString, TParam> params;
    // A name that occurs twice in the order list gets one TParam, and Open sends its value at both
    // positions.
    for (const QString& name : m_parameterOrder)
        params.emplace(name, TParam());
    m_params = std::move(params);
    m_parsedRevision = SQL.revision();
}

TParam& TIBQuery::ParamByName(const QString& name)
{
    parseParameters();
    // Parameter names match in any letter case; the lookup relies on the parsed names being upper
    // case.
    const auto found = m_params.find(name.toUpper());
    if (found == m_params.end())
        throw DatabaseError(QStringLiteral("Parâmetro '%1' não encontrado no comando.").arg(name));
    return found->second;
}

void TIBQuery::Prepare()
{
    if (m_statement && m_preparedRevision == SQL.revision())
        return;
    parseParameters();
    if (!m_database)
        throw connectionGone();
    if (!m_transaction)
        throw transactionGone();
    auto statement = std::make_unique<Statement>(m_database->connection(), *m_transaction);
    // A statement that ran before needs no prepare of its own: it goes to
    // the server with its values in one call.
    statement->prepareOrAdopt(SQL.Text(), m_database->statementCache());
    // Replaced only after the new statement is ready, so a failed prepare leaves the earlier
    // statement and its revision as they were.
    m_statement = std::move(statement);
    m_preparedRevision = SQL.revision();
}

bool TIBQuery::ParamFits(const QString& name)
{
    const TParam& param = ParamByName(name);
    if (param.value().kind() != SqlValue::Kind::Text)
        return true;
    Prepare();
    QString text = param.value().text();
    // Only this copy is trimmed, for the measurement: "ABC" followed by two blanks fits a limit of
    // 3, and the parameter keeps its blanks.
    while (text.endsWith(QLatin1Char(' ')))
        text.chop(1);
    const auto fits = [&] {
        for (unsigned i = 0; i < unsigned(m_parameterOrder.size()); ++i) {
            const int limit = m_statement->parameterCharacterLimit(i);
            // Every position of the name is checked, since each may have its own limit. A negative
            // limit refuses nothing.
            if (m_parameterOrder.at(int(i)) == name.toUpper() && limit >= 0 && text.size() > limit)
                return Attempt::RefusedBeforeSending;
        }
        return Attempt::Ran;
    };
    // A kept description may be older than the column, widened since.
    return m_statement->runUnderCacheRule(SQL.Text(), m_database->statementCache(), true, fits) == Attempt::Ran;
}

void TIBQuery::Open()
{
    // An open query is left as it is; new parameter values or SQL text take effect only after
    // Close.
    if (m_active)
        return;
    Prepare();
    std::vector<SqlValue> values;
    for (const QString& name : m_parameterOrder) {
        const TParam& param = m_params.at(name);
        values.push_back(param.value());
    }
    m_rows.clear();
    // Not prepared means that Prepare adopted a kept description.
    if (!m_statement->prepared())
        runWithoutCursor(values);
    // Still inactive when the statement was prepared from the start, or when the attempt without a
    // cursor ended with it prepared; both need the cursor.
    if (!m_active) {
        m_statement->open(values);
        std::vector<SqlValue> row;
        if (m_statement->fetch(row))
            m_rows.push_back(row);
        m_active = true;
    }
    m_fields.clear();
    // These fields have no dataset, so they register nowhere. They are rebuilt on each run, and
    // references to the earlier ones end with Close.
    for (const QString& column : m_statement->columnNames())
        m_fields.push_back(std::make_unique<TField>(nullptr, column));
    // With no rows the fields still exist by name and stay null.
    if (!m_rows.empty())
        for (size_t i = 0; i < m_fields.size(); ++i)
            m_fields[i]->load(m_rows.front()[i]);
}

void TIBQuery::runWithoutCursor(const std::vector<SqlValue>& values)
{
    // Tried for one row; a select that turns out to return several runs
    // with a cursor, now and from then on.
    const QString sql = SQL.Text();
    std::vector<SqlValue> row;
    Statement::Singleton result = Statement::Singleton::NoRow;
    bool ran = false;
    m_statement->runUnderCacheRule(sql, m_database->statementCache(), true, [&] {
        // Asked afresh, it is prepared now, and Open runs it once more with
        // a cursor: a real failure is raised from there.
        if (m_statement->prepared())
            return Attempt::Ran;
        result = m_statement->executeSingleton(values, row);
        ran = true;
        return Attempt::Ran;
    });
    if (!ran)
        return;
    // The note about several rows is kept in the cache before preparing. Returning with m_active
    // false sends Open on to its cursor path.
    if (result == Statement::Singleton::SeveralRows) {
        StatementDescription several = m_statement->description();
        several.severalRows = true;
        m_database->statementCache().keep(m_database->connection().origin(), sql, several);
        m_statement->prepare(sql);
        return;
    }
    if (result == Statement::Singleton::Row)
        m_rows.push_back(row);
    // Also reached with no row: an empty result is a successful open with a record count of 0.
    m_active = true;
}

void TIBQuery::FetchAll()
{
    if (!m_active)
        throw DatabaseError(QStringLiteral("A consulta não está aberta."));
    std::vector<SqlValue> row;
    // A statement that ran without a cursor is not prepared and has nothing left to fetch. With a
    // cursor, a select of five rows counts 1 after Open and 5 after this.
    while (m_statement->prepared() && m_statement->fetch(row))
        m_rows.push_back(row);
}

void TIBQuery::Close() noexcept
{
    // The parsed parameters and their values survive, so the same SQL can be opened again without
    // setting them anew.
    m_statement.reset();
    m_rows.clear();
    m_fields.clear();
    m_active = false;
}

TField& TIBQuery::FieldByName(const QString& name)
{
    for (auto& field : m_fields)
        if (field->FieldName().compare(name, Qt::CaseInsensitive) == 0)
            return *field;
    throw DatabaseError(QStringLiteral("Coluna '%1' não encontrada na consulta.").arg(name));
}

TField& TIBQuery::Fields(int index)
{
    // Columns count from 0: with three columns, 0 to 2 are valid and 3 throws.
    if (index < 0 || size_t(index) >= m_fields.size())
        throw DatabaseError(QStringLiteral("A consulta não tem a coluna de número %1.").arg(index));
    return *m_fields[size_t(index)];
}
