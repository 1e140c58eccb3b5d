/*
 * Compares the tables, columns and rights the program needs with what the connected user finds in
 * the database. kNeeds is the list of requirements, and checkRetailSchema walks it table by table,
 * asking columsOf for the columns and mayUse for each right, both through one reused query.
 * serverVersion and currentRole are single questions to the server and do not depend on that
 * check.
 */
#include "config/SchemaCheck.h"

#include "db/components/TField.h"
#include "db/components/TIBQuery.h"

#include <set>

namespace {

// Names are written in capitals because they are compared exactly with the ones in the system
// tables.
struct Need {
    const char* table;
    QStringList columns;
    // The RDB$PRIVILEGE codes: S for SELECT, I for INSERT.
    QStringList privileges;
};

// The lookup reads barras and produtos; the addition counts the product's
// rows in GONDOLAS before it inserts one.
const Need kNeeds[] = {
    {"BARRAS", {"BRR_BARRA", "PRD_CODIGO"}, {"S"}},
    {"PRODUTOS", {"PRD_CODIGO", "PRD_DESCRICAO", "PRD_VENDA"}, {"S"}},
    {"GONDOLAS", {"GON_PRDCODIGO", "GON_PRECO", "GON_TIPO", "DIG_USUARIO", "DIG_DATAHORA", "DIG_ESTACAO"}, {"S", "I"}},
};

// Every code but S is worded as INSERT, so a new privilege code in kNeeds needs its own case here.
QString privilegeName(const QString& code) { return code == QLatin1String("S") ? QStringLiteral("SELECT") : QStringLiteral("INSERT"); }

// An empty set is how the caller learns that the table does not exist.
std::set<QString> columnsOf(TIBQuery& q, const QString& table)
{
    // One row with every column name: the query keeps only its current row.
    q.Close();
    q.SQL.Clear();
    // System names are padded with blanks, and trim removes them so that the set can be searched
    // by exact name. The cast turns LIST's blob into a VARCHAR.
    q.SQL.Add(QStringLiteral("select cast(list(trim(RDB$FIELD_NAME), ',') as varchar(8000)) "
                             "from RDB$RELATION_FIELDS where RDB$RELATION_NAME = :T"));
    q.ParamByName(QStringLiteral("T")).setAsString(table);
    q.Open();
    std::set<QString> names;
    for (const QString& name : q.Fields(0).AsString().split(QLatin1Char(','), Qt::SkipEmptyParts))
        names.insert(name);
    return names;
}

bool mayUse(TIBQuery& q, const QString& table, const QString& privilege)
{
    // The owner, SYSDBA and RDB$ADMIN may do anything; others need a grant
    // to themselves, to PUBLIC or to the role they connected with.
    q.Close();
    q.SQL.Clear();
    // RDB$DATABASE has a single row, so the count is 1 when any of the conditions holds and 0 when
    // none does.
    q.SQL.Add(QStringLiteral(
        "select count(*) from RDB$DATABASE where CURRENT_USER = 'SYSDBA' or CURRENT_ROLE = 'RDB$ADMIN' "
        "or exists (select 1 from RDB$RELATIONS r where r.RDB$RELATION_NAME = :T1 and trim(r.RDB$OWNER_NAME) = CURRENT_USER) "
        "or exists (select 1 from RDB$USER_PRIVILEGES p where p.RDB$RELATION_NAME = :T2 and p.RDB$PRIVILEGE = :P "
        "and (trim(p.RDB$USER) in (CURRENT_USER, 'PUBLIC') or trim(p.RDB$USER) = CURRENT_ROLE))"));
    // T1 and T2 stand for the same table, once for its owner and once for its grants, and both
    // have to be set.
    q.ParamByName(QStringLiteral("T1")).setAsString(table);
    q.ParamByName(QStringLiteral("T2")).setAsString(table);
    q.ParamByName(QStringLiteral("P")).setAsString(privilege);
    q.Open();
    return q.Fields(0).AsInteger() > 0;
}

} // namespace

QString serverVersion(TIBDatabase& database, TIBTransaction& transaction)
{
    TIBQuery q(&database, &transaction);
    q.SQL.Add(QStringLiteral("select rdb$get_context('SYSTEM', 'ENGINE_VERSION') from RDB$DATABASE"));
    q.Open();
    return q.Fields(0).AsString();
}

// Firebird answers NONE for a connection without a role, so the result is not empty in that case.
QString currentRole(TIBDatabase& database, TIBTransaction& transaction)
{
    TIBQuery q(&database, &transaction);
    q.SQL.Add(QStringLiteral("select CURRENT_ROLE from RDB$DATABASE"));
    q.Open();
    return q.Fields(0).AsString().trimmed();
}

// An empty result means that every requirement is met. A roleNotGranted that is not empty changes
// only the advice given for a missing right: grant the role instead of the single privilege.
QStringList checkRetailSchema(TIBDatabase& database, TIBTransaction& transaction, const QString& roleNotGranted)
{
    TIBQuery q(&database, &transaction);
    q.SQL.Add(QStringLiteral("select CURRENT_USER from RDB$DATABASE"));
    q.Open();
    // Read before the loop, because columnsOf and mayUse replace the statement of this same query.
    const QString user = q.Fields(0).AsString().trimmed();
    QStringList problems;
    for (const Need& need : kNeeds) {
        const QString table = QString::fromLatin1(need.table);
        const std::set<QString> present = columnsOf(q, table);
        if (present.empty()) {
            problems << QStringLiteral("Tabela %1 não encontrada.").arg(table);
            // A missing table is one problem. Going on would also report each of its columns, two
            // more lines for BARRAS, and possibly its rights.
            continue;
        }
        for (const QString& column : need.columns)
            if (!present.count(column))
                problems << QStringLiteral("Coluna %1.%2 não encontrada.").arg(table, column);
        // Each missing right gets its own line with the command that grants it, such as GRANT
        // INSERT ON GONDOLAS TO the user. All the values go into one arg call, which fills the
        // placeholders by number, so %1 can appear twice and %4 can come before %3.
        for (const QString& privilege : need.privileges)
            if (!mayUse(q, table, privilege))
                problems << (roleNotGranted.isEmpty()
                                 ? QStringLiteral("O usuário não tem permissão de %1 na tabela %2: conceda-a com "
                                                  "GRANT %1 ON %2 TO %3.")
                                       .arg(privilegeName(privilege), table, user)
                                 : QStringLiteral("O usuário não tem permissão de %1 na tabela %2: a função %4, com "
                                                  "que a conexão entra, não foi concedida a ele; conceda-a com GRANT "
                                                  "%4 TO %3.")
                                       .arg(privilegeName(privilege), table, user, roleNotGranted));
    }
    return problems;
}
