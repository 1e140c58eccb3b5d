#pragma once

#include "db/firebird/FbRef.h"
#include "db/firebird/FbStatus.h"
#include "db/firebird/SqlValue.h"
#include "db/firebird/StatementCache.h"
#include "db/firebird/StatementDescription.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <set>
#include <vector>

class Connection;
class TransactionSource;

// One prepared statement with named parameters, as the query and the
// dataset run it: prepare, bind by name, execute or open, fetch.
class Statement {
public:
    Statement(Connection& connection, TransactionSource& transaction);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Throws DatabaseError.
    void prepare(const QString& sqlWithNames);
    // Takes what an earlier prepare of the same text said, and asks the
    // server nothing: execute and executeSingleton then send the text and
    // its values in one call.
    void adopt(const QString& sqlWithNames, const StatementDescription& description);
    // Adopts what cache kept of this text from an earlier prepare on this
    // connection's origin, unless it once returned several rows; otherwise
    // prepares it, and cache keeps what the server said for the next time.
    void prepareOrAdopt(const QString& sqlWithNames, StatementCache& cache);
    // Prepares it afresh and keeps the new description in place of the old.
    void refresh(const QString& sqlWithNames, StatementCache& cache);
    // Runs attempt, and acts on a refusal as the cache's rule says
    // (StatementCache::afterRefusal): the one place that does. attempt runs
    // the statement and says whether it ran, or was refused here before
    // anything was sent (a value the description has no room for); an
    // error it throws is a refusal too: this program's when it is a
    // RefusedBeforeSending, the server's otherwise. Asked afresh, the
    // statement is prepared afresh, the new description kept, and attempt
    // runs once more, which is final. Otherwise the refusal stands, as
    // attempt gave it (its outcome, or its error thrown again), and the
    // entry is forgotten where the rule says so.
    Attempt runUnderCacheRule(const QString& sqlWithNames, StatementCache& cache, bool select,
                              const std::function<Attempt()>& attempt);
    // Whether the server holds it prepared (as opposed to adopted).
    bool prepared() const { return bool(m_statement); }
    const StatementDescription& description() const { return m_description; }
    // Upper-case names of the parameters, one for each position.
    const QStringList& parameterNames() const { return m_parameterNames; }
    // The most characters the server takes for the text parameter at
    // position, as it describes it; -1 when that parameter is not text.
    int parameterCharacterLimit(unsigned position);
    // The server's plan for the prepared statement ("PLAN JOIN (A INDEX
    // (...), B ...)"), as isql shows it. Throws DatabaseError.
    QString plan();

    // values holds one value per position. Both throw DatabaseError.
    void execute(const std::vector<SqlValue>& values);
    // A prepared select only.
    void open(const std::vector<SqlValue>& values);
    // Runs a select for one row, without a cursor: its row, none, or the
    // news that there are several (nothing is read then).
    enum class Singleton { Row, NoRow, SeveralRows };
    Singleton executeSingleton(const std::vector<SqlValue>& values, std::vector<SqlValue>& row);
    // Next row into row; false at the end (the cursor is closed then).
    bool fetch(std::vector<SqlValue>& row);
    const QStringList& columnNames() const { return m_columnNames; }

    // Lets go of cursor and statement; never throws.
    void close() noexcept;

private:
    QByteArray buildInput(const std::vector<SqlValue>& values, FbRef<Firebird::IMessageMetadata>& metadata);
    // Runs it once, prepared or as text with its values; output may be
    // null. Throws on a failure, except one with an expected code, which is
    // left in status.
    void send(FbStatus& status, Firebird::IMessageMetadata* input, void* inputBuffer,
              Firebird::IMessageMetadata* output, void* outputBuffer, const std::set<long>& expected = {});
    void takeMetadata(FbRef<Firebird::IMessageMetadata> input, FbRef<Firebird::IMessageMetadata> output);
    std::vector<SqlValue> readRow();
    SqlValue readColumn(unsigned index, const unsigned char* row);
    QByteArray readBlob(ISC_QUAD id);
    void closeCursor() noexcept;

    Connection& m_connection;
    TransactionSource& m_transaction;
    FbRef<Firebird::IStatement> m_statement;
    FbRef<Firebird::IResultSet> m_cursor;
    FbRef<Firebird::IMessageMetadata> m_input;
    FbRef<Firebird::IMessageMetadata> m_output;
    QStringList m_parameterNames;
    QStringList m_columnNames;
    std::vector<unsigned char> m_row;
    StatementDescription m_description;
    QByteArray m_sql;   // positional, in WIN1252
};
