#pragma once

#include "db/components/TField.h"
#include "db/components/TIBDatabase.h"
#include "db/components/TParam.h"
#include "db/components/TStrings.h"
#include "db/firebird/Statement.h"

#include <map>
#include <memory>
#include <vector>

class TIBTransaction;

// A select statement with named parameters, run on a connection and its
// transaction; the rows it returns are kept and the first is current.
class TIBQuery : public DataSetLink {
public:
    TIBQuery(TIBDatabase* database, TIBTransaction* transaction);
    ~TIBQuery() override;

    TStrings SQL;
    // Kept for the components' vocabulary; rows are always fetched into memory.
    bool CachedUpdates = true;
    int BufferChunks = 1000;
    bool ParamCheck = true;
    bool UniDirectional = false;

    // The parameter of the current statement; throws for an unknown name.
    TParam& ParamByName(const QString& name);

    // Gets the statement ready without running it: prepared on the server,
    // or, when it ran before on this database, from what the server said
    // then, without a round trip. Open then runs it as is.
    void Prepare();
    // Whether the parameter's value can reach the server as it is: false
    // for a text longer than the server describes the parameter (trailing
    // blanks aside), which the server would refuse as a truncation.
    bool ParamFits(const QString& name);

    // Prepares (unless prepared) and executes the statement; the first row
    // is current. A statement that ran before is tried for one row without
    // a cursor; one that returns several runs with a cursor from then on.
    void Open();
    // Fetches the remaining rows; the first row stays current.
    void FetchAll();
    void Close() noexcept;
    bool Active() const { return m_active; }
    int RecordCount() const { return int(m_rows.size()); }

    // Columns of the current row. Both throw for an unknown column.
    TField& FieldByName(const QString& name);
    TField& Fields(int index);

    void closeForDisconnect() noexcept override { Close(); }
    void forgetDatabase() noexcept override;
    void forgetTransaction() noexcept override;

private:
    void parseParameters();
    void runWithoutCursor(const std::vector<SqlValue>& values);

    TIBDatabase* m_database;
    TIBTransaction* m_transaction;
    std::unique_ptr<Statement> m_statement;
    quint64 m_preparedRevision = ~quint64(0);
    quint64 m_parsedRevision = ~quint64(0);
    QStringList m_parameterOrder;
    std::map<QString, TParam> m_params;
    std::vector<std::unique_ptr<TField>> m_fields;
    std::vector<std::vector<SqlValue>> m_rows;
    bool m_active = false;
};
