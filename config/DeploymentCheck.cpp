/*
 * Asks the server what would go wrong with the program's own insert and lookup. Both are prepared
 * but not run here, and the parameters, columns and plan the server describes are judged. System
 * tables then tell what a description cannot: required columns, triggers, unique indexes and the
 * standing of the connected user. checkDeployment runs these steps in turn on one connection and
 * transaction, and the checks append to one report. lingerSeconds and roundTripMs also query the
 * caller's connection, while lookupMs times a whole lookup through components of its own.
 */
#include "config/DeploymentCheck.h"

#include "config/LookupProbeWindow.h"
#include "db/components/TField.h"
#include "db/components/TIBQuery.h"
#include "db/firebird/FirebirdApi.h"
#include "db/firebird/Statement.h"
#include "shelf/ProductLookup.h"
#include "shelf/ShelfAddition.h"
#include "shelf/ShelfComponents.h"

#include <QElapsedTimer>
#include <algorithm>
#include <vector>

namespace {

// The type as the server described it, in SQL's words.
QString typeName(const ColumnDescription& c, int characters)
{
    // A negative scale marks an integer that stores decimals: SQL_INT64 with scale -2 reads
    // NUMERIC(18,2), and with scale 0 it reads BIGINT.
    const auto scaled = [&](const char* name, int digits) {
        return c.scale < 0 ? QStringLiteral("NUMERIC(%1,%2)").arg(digits).arg(-c.scale) : QString::fromLatin1(name);
    };
    switch (c.type) {
    case SQL_TEXT: return QStringLiteral("CHAR(%1)").arg(characters);
    case SQL_VARYING: return QStringLiteral("VARCHAR(%1)").arg(characters);
    case SQL_SHORT: return scaled("SMALLINT", 4);
    case SQL_LONG: return scaled("INTEGER", 9);
    case SQL_INT64: return scaled("BIGINT", 18);
    case SQL_FLOAT: return QStringLiteral("FLOAT");
    // A double with a negative scale is how a dialect 1 database keeps a large NUMERIC, so it is
    // named as it was declared.
    case SQL_DOUBLE: return c.scale < 0 ? QStringLiteral("NUMERIC(15,%1)").arg(-c.scale) : QStringLiteral("DOUBLE PRECISION");
    case SQL_TIMESTAMP: return QStringLiteral("TIMESTAMP");
    case SQL_TYPE_DATE: return QStringLiteral("DATE");
    case SQL_TYPE_TIME: return QStringLiteral("TIME");
    case SQL_BLOB: return QStringLiteral("BLOB");
    case SQL_BOOLEAN: return QStringLiteral("BOOLEAN");
    default: return QStringLiteral("de tipo %1").arg(c.type);
    }
}

bool isText(unsigned type) { return type == SQL_TEXT || type == SQL_VARYING; }
bool isNumber(unsigned type)
{
    return type == SQL_SHORT || type == SQL_LONG || type == SQL_INT64 || type == SQL_FLOAT || type == SQL_DOUBLE;
}

// Every integer a product code can be (32 bits) fits.
bool holdsEveryCode(const ColumnDescription& c)
{
    // The scale uses up part of the integer's range. A 32-bit column with one decimal would have
    // to store 2147483647 as 21474836470, which overflows, so only scale 0 passes. At scale -8 a
    // 64-bit column stores it as about 2.1e17, within its limit of about 9.2e18. A double holds
    // every 32-bit integer exactly; SMALLINT, FLOAT and text columns fall to the default and are
    // refused.
    switch (c.type) {
    case SQL_LONG: return c.scale == 0;
    case SQL_INT64: return c.scale >= -8;
    case SQL_DOUBLE: return true;
    default: return false;
    }
}

// A price of the catalogue keeps its cents: a floating point column, or a
// scaled integer with two decimals or more.
bool holdsCents(const ColumnDescription& c)
{
    // Looks at the scale alone for anything but floating point, so the caller has to rule out
    // columns that are not numbers first.
    return c.type == SQL_FLOAT || c.type == SQL_DOUBLE || c.scale <= -2;
}

// Runs a query and returns the first column of its row as text. The query object is shared by many
// checks, so the previous statement is closed and its text cleared before the new one goes in. The
// queries passed here give one row each: an aggregate, a select from RDB$DATABASE, or the
// connection's own row in MON$ATTACHMENTS.
QString firstValue(TIBQuery& q, const QString& sql)
{
    q.Close();
    q.SQL.Clear();
    q.SQL.Add(sql);
    q.Open();
    return q.Fields(0).AsString();
}

// The insert, as the addition sends it: what the server takes for each column.
void checkInsert(TIBDatabase& database, TIBTransaction& transaction, const QString& insert, DeploymentReport& report)
{
    Statement statement(database.connection(), transaction);
    try {
        // Preparing makes the server describe the parameters without executing the insert, so no
        // row is written.
        statement.prepare(insert);
    } catch (const DatabaseError&) {
        return;   // a missing table, column or right, reported already
    }
    const std::vector<ColumnDescription>& inputs = statement.description().inputs;
    for (unsigned i = 0; i < unsigned(inputs.size()); ++i) {
        const ColumnDescription& c = inputs[i];
        // Parameter names and input descriptions are matched by position. An index past the end of
        // the names gives an empty name, which matches none of the tests below.
        const QString column = QStringLiteral("GONDOLAS.") + statement.parameterNames().value(int(i));
        const int characters = statement.parameterCharacterLimit(i);
        const QString type = typeName(c, characters);
        const QString name = statement.parameterNames().value(int(i));
        const auto text = [&](const char* value) {
            // The value is read as Latin-1, where one byte is one character, so its byte length
            // can be compared with the column's limit in characters. A five-letter value is
            // refused by a CHAR(3) and accepted by a CHAR(5).
            const int needed = int(qstrlen(value));
            if (!isText(c.type))
                report.errors << QStringLiteral("A coluna %1 é %2: \"%3\" precisa de uma coluna de texto.")
                                     .arg(column, type, QString::fromLatin1(value));
            else if (characters < needed)
                report.errors << QStringLiteral("A coluna %1 é %2: não cabe \"%3\" (%4 caracteres).")
                                     .arg(column, type, QString::fromLatin1(value))
                                     .arg(needed);
        };
        // One chain, so a column gets one error at most. The price is tested for being a number
        // before its decimals are, because a text or date column would otherwise be told that it
        // loses the cents. A column not named here passes without a test.
        if (name == QLatin1String("GON_PRDCODIGO") && !holdsEveryCode(c))
            report.errors << QStringLiteral("A coluna %1 é %2: não guarda todo código de produto inteiro "
                                            "(até 2147483647).").arg(column, type);
        else if (name == QLatin1String("GON_PRECO") && !isNumber(c.type))
            report.errors << QStringLiteral("A coluna %1 é %2: o preço precisa de uma coluna numérica.").arg(column, type);
        else if (name == QLatin1String("GON_PRECO") && !holdsCents(c))
            report.errors << QStringLiteral("A coluna %1 é %2: não guarda os centavos (4,99 seria gravado como 5), e "
                                            "toda etiqueta sairia com o preço arredondado. O preço precisa de duas "
                                            "casas decimais, como NUMERIC(15,2).")
                                 .arg(column, type);
        else if (name == QLatin1String("GON_TIPO"))
            text(kShelfRowType);
        else if (name == QLatin1String("DIG_USUARIO"))
            text(kShelfRowUser);
        else if (name == QLatin1String("DIG_ESTACAO"))
            text(kShelfRowStation);
        else if (name == QLatin1String("DIG_DATAHORA") && c.type != SQL_TIMESTAMP)
            report.errors << QStringLiteral("A coluna %1 é %2: a data e a hora da inclusão precisam de uma "
                                            "coluna TIMESTAMP.").arg(column, type);
    }
}

// Whether the server's plan for the lookup reads barras (alias A, the
// join's first stream) through an index: "PLAN JOIN (A INDEX (...), ...)",
// or through a view's table, "A PRODUTO_EAN INDEX (...)", and not
// "A NATURAL". A view cannot be indexed; what counts is its table's index.
bool barcodesThroughAnIndex(const QString& plan)
{
    // Keeps what follows the first "JOIN (". From "PLAN JOIN (A INDEX (X), P INDEX (Y))" that
    // leaves "A INDEX (X), P INDEX (Y))"; a plan without a join is taken whole.
    QString streams = plan.section(QStringLiteral("JOIN ("), 1);
    if (streams.isEmpty())
        streams = plan;
    // Finds where the first stream ends. A comma inside an index list, as in "A INDEX (X, Y)", is
    // at depth 1 and is passed over; a comma at depth 0 ends the stream, and so does the bracket
    // that closes the join and takes the depth below 0. In the example above the scan stops after
    // "A INDEX (X)".
    int depth = 0;
    qsizetype end = 0;
    for (; end < streams.size(); ++end) {
        const QChar c = streams[end];
        if (c == QLatin1Char('('))
            ++depth;
        else if (c == QLatin1Char(')') && --depth < 0)
            break;
        else if (c == QLatin1Char(',') && depth == 0)
            break;
    }
    // A NATURAL on a later stream is cut off and does not count. An empty plan holds no NATURAL
    // and counts as indexed, so it raises no warning.
    return !streams.left(end).contains(QLatin1String("NATURAL"));
}

// The lookup, as the window sends it: what the server hands back, and
// whether it finds a barcode through an index (nothing is said when the
// plan cannot be had: a table, column or right missing, said already).
bool checkLookup(TIBDatabase& database, TIBTransaction& transaction, DeploymentReport& report)
{
    Statement statement(database.connection(), transaction);
    try {
        statement.prepare(lookupStatement().join(QLatin1Char('\n')));
    } catch (const DatabaseError&) {
        // True here means only that there is nothing to warn about: checkDeployment warns on
        // false.
        return true;
    }
    // Output columns are found by name, in capitals, as Firebird keeps names written without
    // quotes.
    for (const ColumnDescription& c : statement.description().outputs) {
        if (c.name == QLatin1String("PRD_CODIGO"))
            report.textCodes = isText(c.type);
        if (c.name == QLatin1String("PRD_VENDA") && !isNumber(c.type))
            report.errors << QStringLiteral("A coluna produtos.PRD_VENDA é %1: o preço de venda precisa ser um número.")
                                 .arg(typeName(c, int(c.length)));
    }
    return barcodesThroughAnIndex(statement.plan());
}

// Columns of GONDOLAS that no insert of the program's can satisfy.
void checkRequiredColumns(TIBQuery& q, const QStringList& filled, bool beforeInsertTriggers, DeploymentReport& report)
{
    // Selects columns that are NOT NULL, by their own flag or their domain's, and that have no
    // default in either place, are not computed and are not identity columns. LIST puts the names
    // in one row, and the cast makes that a VARCHAR rather than a blob. With no such column the
    // split gives an empty list and nothing is reported.
    const QStringList required =
        firstValue(q, QStringLiteral(
                          "select cast(list(trim(rf.RDB$FIELD_NAME), ',') as varchar(8000)) from RDB$RELATION_FIELDS rf "
                          "join RDB$FIELDS f on f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE where rf.RDB$RELATION_NAME = "
                          "'GONDOLAS' and coalesce(rf.RDB$NULL_FLAG, f.RDB$NULL_FLAG, 0) = 1 and rf.RDB$DEFAULT_SOURCE "
                          "is null and f.RDB$DEFAULT_SOURCE is null and f.RDB$COMPUTED_BLR is null and "
                          "rf.RDB$IDENTITY_TYPE is null"))
            .split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString& column : required) {
        if (filled.contains(column))
            continue;
        // A before-insert trigger might fill the column, and its body is not examined, so the
        // finding drops from an error to a warning.
        if (beforeInsertTriggers)
            report.warnings << QStringLiteral("Aviso: a coluna GONDOLAS.%1 é NOT NULL, sem valor padrão, e a inclusão "
                                              "não a preenche: só funciona se um gatilho a preencher.").arg(column);
        else
            report.errors << QStringLiteral("A coluna GONDOLAS.%1 é NOT NULL, sem valor padrão, e a inclusão não a "
                                            "preenche: toda inclusão falharia.").arg(column);
    }
}

// Adds warnings only, never errors: nothing found here would stop a lookup or an addition from
// working.
void checkSafety(TIBQuery& q, DeploymentReport& report)
{
    const QString user = firstValue(q, QStringLiteral("select CURRENT_USER from RDB$DATABASE")).trimmed();
    // The role is asked for only when the user is not SYSDBA, since either one is enough.
    const bool admin = user == QLatin1String("SYSDBA")
                       || firstValue(q, QStringLiteral("select CURRENT_ROLE from RDB$DATABASE")).trimmed()
                              == QLatin1String("RDB$ADMIN");
    // Owning a single one of the three tables is enough for the warning.
    const bool owner = firstValue(q, QStringLiteral("select count(*) from RDB$RELATIONS where RDB$RELATION_NAME in "
                                                    "('BARRAS', 'PRODUTOS', 'GONDOLAS') and trim(RDB$OWNER_NAME) = "
                                                    "CURRENT_USER")).toInt() > 0;
    if (admin || owner)
        report.warnings << QStringLiteral("Aviso: a conexão entra como %1 (%2), que pode tudo nessas tabelas: um "
                                          "usuário só com as permissões acima é mais seguro.")
                               .arg(user, admin ? QStringLiteral("administrador") : QStringLiteral("dono das tabelas"));
    // What the server says of this connection itself.
    const QString encrypted = firstValue(q, QStringLiteral("select rdb$get_context('SYSTEM', 'WIRE_ENCRYPTED') "
                                                           "from RDB$DATABASE"));
    const QString protocol = firstValue(q, QStringLiteral("select rdb$get_context('SYSTEM', 'NETWORK_PROTOCOL') "
                                                          "from RDB$DATABASE"));
    const QString login = firstValue(q, QStringLiteral("select MON$AUTH_METHOD from MON$ATTACHMENTS where "
                                                       "MON$ATTACHMENT_ID = CURRENT_CONNECTION")).trimmed();
    // The server names no network protocol for an embedded connection, which has no wire to
    // encrypt. Where there is a protocol, any answer but TRUE, an empty one included, counts as
    // unencrypted.
    if (!protocol.isEmpty() && encrypted.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) != 0)
        report.warnings << QStringLiteral("Aviso: a conexão com o servidor não é criptografada: os dados passam pela "
                                          "rede abertos (WireCrypt do servidor).");
    if (login == QLatin1String("Legacy_Auth"))
        report.warnings << QStringLiteral("Aviso: o servidor aceitou o login antigo (Legacy_Auth): a senha passa "
                                          "pela rede numa forma fraca. Prefira Srp (AuthServer do servidor).");
}

} // namespace

// A statement that cannot be prepared is passed over by checkInsert and checkLookup, whose catches
// expect the schema check to have reported the cause. Errors from the system table queries go
// through to the caller, and the partly filled report is then lost.
DeploymentReport checkDeployment(TIBDatabase& database, TIBTransaction& transaction)
{
    DeploymentReport report;
    ShelfComponents components;
    // The insert's text comes from the same components the addition uses, so the check follows any
    // change to that statement.
    checkInsert(database, transaction, components.IBDataSet1.InsertSQL.Text(), report);
    const bool barcodeIndex = checkLookup(database, transaction, report);

    TIBQuery q(&database, &transaction);
    // What is absent is reported once, as absent: no warning about its indexes.
    const auto present = [&](const char* table) {
        // RDB$RELATIONS lists views as well as tables, so a view by one of these names counts as
        // present. The name has to be given in capitals, as it is stored.
        return firstValue(q, QStringLiteral("select count(*) from RDB$RELATIONS where RDB$RELATION_NAME = '%1'")
                                 .arg(QLatin1String(table)))
                   .toInt()
               > 0;
    };
    const bool barras = present("BARRAS");
    const bool gondolas = present("GONDOLAS");
    const QString triggers = firstValue(q, QStringLiteral(
        "select cast(list(trim(RDB$TRIGGER_NAME), ', ') as varchar(8000)) from RDB$TRIGGERS where "
        "RDB$RELATION_NAME = 'GONDOLAS' and coalesce(RDB$SYSTEM_FLAG, 0) = 0 and coalesce(RDB$TRIGGER_INACTIVE, 0) = 0"));
    // Types 1, 17, 25 and 113 fire before an insert, alone or with others.
    const bool beforeInsert = firstValue(q, QStringLiteral(
        "select count(*) from RDB$TRIGGERS where RDB$RELATION_NAME = 'GONDOLAS' and coalesce(RDB$SYSTEM_FLAG, 0) = 0 "
        "and coalesce(RDB$TRIGGER_INACTIVE, 0) = 0 and RDB$TRIGGER_TYPE in (1, 17, 25, 113)")).toInt() > 0;
    // The dataset's fields are taken as the columns an insert fills. The comparison is
    // case-sensitive, so their names must be in capitals like those in the system tables.
    QStringList filled;
    for (const TField* field : components.IBDataSet1.Fields())
        filled << field->FieldName();
    checkRequiredColumns(q, filled, beforeInsert, report);

    if (barras && !barcodeIndex) {
        // The count only gives the warning a size, so a failure to count leaves "?" and the
        // warning still goes out. A count of 1 reads "1 linha", and 250 reads "250 linhas".
        QString rows = QStringLiteral("?");
        try {
            rows = firstValue(q, QStringLiteral("select count(*) from barras"));
        } catch (const DatabaseError&) {
            // No table, or no right to read it: reported already.
        }
        report.warnings << QStringLiteral("Aviso: nenhum índice começa por barras.brr_barra: cada leitura percorre a "
                                          "tabela inteira (%1 %2).")
                               .arg(rows, rows == QLatin1String("1") ? QStringLiteral("linha") : QStringLiteral("linhas"));
    }
    // Only an active unique index on this column alone counts. One over the code and a second
    // column would still let the same code in twice. Without it, two stations can both count no
    // rows for a product and then both insert it.
    const bool uniqueCode = firstValue(q, QStringLiteral(
        "select count(*) from RDB$INDICES i where i.RDB$RELATION_NAME = 'GONDOLAS' and i.RDB$UNIQUE_FLAG = 1 and "
        "coalesce(i.RDB$INDEX_INACTIVE, 0) = 0 and i.RDB$SEGMENT_COUNT = 1 and exists (select 1 from "
        "RDB$INDEX_SEGMENTS s where s.RDB$INDEX_NAME = i.RDB$INDEX_NAME and s.RDB$FIELD_NAME = 'GON_PRDCODIGO')"))
                                .toInt() > 0;
    if (gondolas && !uniqueCode)
        report.warnings << QStringLiteral("Aviso: não há chave nem índice único em GONDOLAS.GON_PRDCODIGO: duas "
                                          "estações que confirmam o mesmo produto ao mesmo tempo podem incluí-lo "
                                          "as duas.");
    checkSafety(q, report);
    if (!triggers.isEmpty())
        report.warnings << QStringLiteral("Aviso: GONDOLAS tem gatilhos (%1): cada inclusão os executa.").arg(triggers);
    return report;
}

// Zero and nothing are different answers: zero means that no linger is set, while nothing means
// that the query failed.
std::optional<int> lingerSeconds(TIBDatabase& database, TIBTransaction& transaction)
{
    TIBQuery q(&database, &transaction);
    try {
        return firstValue(q, QStringLiteral("select coalesce(RDB$LINGER, 0) from RDB$DATABASE")).toInt();
    } catch (const DatabaseError&) {
        return std::nullopt;
    }
}

double roundTripMs(TIBDatabase& database, TIBTransaction& transaction)
{
    TIBQuery q(&database, &transaction);
    q.SQL.Add(QStringLiteral("select 1 from RDB$DATABASE"));
    std::vector<double> times;
    // Six runs give five times, as the first is left out.
    for (int i = 0; i < 6; ++i) {
        QElapsedTimer clock;
        clock.start();
        q.Close();
        q.Open();
        // The first run also prepares it.
        if (i > 0)
            times.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    // The middle of the sorted times keeps one slow run from spoiling the result: 0.4, 0.5, 0.6,
    // 0.9 and 12 ms give index 5 / 2 = 2, so 0.6.
    return times[times.size() / 2];
}

double lookupMs()
{
    ShelfComponents components;
    LookupProbeWindow window;
    QElapsedTimer clock;
    // The clock starts once the components and the window exist, so building them is not timed.
    clock.start();
    lookupProduct(window, components);
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    // The lookup's messages land in the probe window, so an error among them is turned back into
    // an exception here. "Erro :" is six characters long, and mid(6) drops just that prefix. Other
    // messages are ignored, since the probe's barcode belongs to no product.
    for (const QString& message : window.messages)
        if (message.startsWith(QLatin1String("Erro :")))
            throw DatabaseError(message.mid(6));
    return ms;
}
