/*
 * Runs one SQL command: it fixes the message layouts, packs the values into an input message,
 * sends it and unpacks the rows into SqlValue. prepare() gets the layouts from the server and
 * keeps a server statement; adopt() rebuilds them from a kept description and leaves m_statement
 * empty, and send() chooses between the two ways of executing by that pointer. Rows arrive in
 * m_row, either one by one through open() and fetch() or at once through executeSingleton().
 * Server calls such as prepare, execute and fetch run under a ServerWait, and their FbStatus
 * carries the outcome.
 */
#include "db/firebird/Statement.h"

#include "db/firebird/Connection.h"
#include "db/firebird/NamedParameters.h"
#include "db/firebird/ServerWait.h"
#include "db/firebird/StatementCache.h"
#include "db/firebird/TransactionSource.h"
#include "db/firebird/Win1252.h"

#include <cmath>
#include <cstring>
#include <exception>

namespace {

// The character set declared for text parameters. Their bytes come from Win1252::encode, so the
// two must change together.
constexpr unsigned kWin1252 = 53;

// Expects the type with its nullable bit already cleared. A NUMERIC column can have one of these
// types too, so the scale has to be looked at as well.
bool isIntegerType(unsigned type)
{
    return type == SQL_SHORT || type == SQL_LONG || type == SQL_INT64;
}

// Copies the bytes instead of casting the pointer, so p needs no particular alignment within the
// message.
template <class T>
T readAs(const unsigned char* p)
{
    T value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

template <class T>
void writeAs(unsigned char* p, T value)
{
    std::memcpy(p, &value, sizeof value);
}

// The widest character of a character set, in bytes.
unsigned bytesPerCharacter(unsigned charset)
{
    switch (charset) {
    case 3: // UNICODE_FSS
        return 3;
    case 4:  // UTF8
    case 69: // GB18030
        return 4;
    case 5: case 6: case 44: case 56: case 57: case 67: case 68: // the double-byte sets
        return 2;
    default:
        return 1;
    }
}

QString parameterWhat(const QString& name) { return QStringLiteral("o parâmetro %1").arg(name); }

} // namespace

Statement::Statement(Connection& connection, TransactionSource& transaction)
    : m_connection(connection), m_transaction(transaction)
{
}

// close() still talks to the server through m_connection, which must therefore be alive here.
Statement::~Statement() { close(); }

namespace {

// Copies the server's description into plain values that do not depend on the metadata object, so
// they can be kept in the cache and turned back by metadataOf.
std::vector<ColumnDescription> describe(Firebird::IMessageMetadata* metadata, FbStatus& status)
{
    std::vector<ColumnDescription> columns;
    const unsigned count = metadata->getCount(status.get());
    for (unsigned i = 0; i < count; ++i) {
        ColumnDescription c;
        // The lowest bit of a Firebird type only says "may be null". Without it the type compares
        // with the SQL_ constants: a nullable SQL_LONG comes as 497 and is stored as 496.
        c.type = metadata->getType(status.get(), i) & ~1u;
        c.subType = metadata->getSubType(status.get(), i);
        c.length = metadata->getLength(status.get(), i);
        c.scale = metadata->getScale(status.get(), i);
        c.charSet = metadata->getCharSet(status.get(), i);
        c.name = QString::fromUtf8(metadata->getAlias(status.get(), i)).toUpper();
        status.check();
        columns.push_back(c);
    }
    return columns;
}

// The reverse of describe(): builds a message layout on the client from a kept description, so
// that adopt() need not have the command prepared.
FbRef<Firebird::IMessageMetadata> metadataOf(Firebird::IMaster* fb, const std::vector<ColumnDescription>& columns)
{
    FbStatus status(fb);
    FbRef<Firebird::IMetadataBuilder> builder(fb->getMetadataBuilder(status.get(), unsigned(columns.size())));
    status.check();
    for (unsigned i = 0; i < unsigned(columns.size()); ++i) {
        const ColumnDescription& c = columns[i];
        // Puts back the nullable bit that describe() took off, so each column is declared as one
        // that may be null.
        builder->setType(status.get(), i, c.type | 1);
        builder->setSubType(status.get(), i, c.subType);
        builder->setLength(status.get(), i, c.length);
        builder->setScale(status.get(), i, c.scale);
        builder->setCharSet(status.get(), i, c.charSet);
        status.check();
    }
    FbRef<Firebird::IMessageMetadata> metadata(builder->getMetadata(status.get()));
    status.check();
    return metadata;
}

} // namespace

// Leaves the statement closed if anything up to the server's answer throws, since the previous
// command is given up first.
void Statement::prepare(const QString& sqlWithNames)
{
    close();
    if (!m_connection.attached())
        throw RefusedBeforeSending(QStringLiteral("A conexão com o banco de dados não está aberta."));
    const PositionalSql positional = toPositional(sqlWithNames);
    m_sql = Win1252::encode(positional.sql, QStringLiteral("o comando SQL"));
    Firebird::IMaster* fb = m_connection.master();
    FbStatus status(fb);
    // Fetched before the wait is armed, so time spent in handle() does not count against the
    // bound.
    Firebird::ITransaction* transaction = m_transaction.handle();
    ServerWait wait(m_connection.callTerms());
    Firebird::IStatement* statement = m_connection.attachment()->prepare(
        status.get(), transaction, unsigned(m_sql.size()), m_sql.constData(), m_connection.sqlDialect(),
        Firebird::IStatement::PREPARE_PREFETCH_METADATA);
    // Checked before the pointer is stored, so a failed prepare leaves m_statement empty.
    wait.check(status);
    m_statement.reset(statement);
    m_parameterNames = positional.names;

    FbRef<Firebird::IMessageMetadata> input(m_statement->getInputMetadata(status.get()));
    status.check();
    FbRef<Firebird::IMessageMetadata> output(m_statement->getOutputMetadata(status.get()));
    status.check();
    m_description.inputs = describe(input.get(), status);
    m_description.outputs = describe(output.get(), status);
    m_description.severalRows = false;
    // Comes after the descriptions are filled in, because takeMetadata reads the column names from
    // m_description.outputs.
    takeMetadata(std::move(input), std::move(output));
}

QString Statement::plan()
{
    // An adopted command has no server statement to ask, so it is refused here as well.
    if (!m_statement)
        throw RefusedBeforeSending(QStringLiteral("O comando não foi preparado."));
    FbStatus status(m_connection.master());
    ServerWait wait(m_connection.callTerms());
    // The false asks for the short plan and not the detailed one.
    const char* text = m_statement->getPlan(status.get(), false);
    wait.check(status);
    return QString::fromUtf8(text ? text : "").trimmed();
}

// Gets the command ready without preparing it. With m_statement empty, send() passes the SQL text
// along with the values, and open() refuses to run.
void Statement::adopt(const QString& sqlWithNames, const StatementDescription& description)
{
    close();
    if (!m_connection.attached())
        throw RefusedBeforeSending(QStringLiteral("A conexão com o banco de dados não está aberta."));
    const PositionalSql positional = toPositional(sqlWithNames);
    m_sql = Win1252::encode(positional.sql, QStringLiteral("o comando SQL"));
    m_parameterNames = positional.names;
    m_description = description;
    Firebird::IMaster* fb = m_connection.master();
    takeMetadata(metadataOf(fb, description.inputs), metadataOf(fb, description.outputs));
}

void Statement::prepareOrAdopt(const QString& sqlWithNames, StatementCache& cache)
{
    const StatementDescription* known = cache.find(m_connection.origin(), sqlWithNames);
    // A command known to give several rows needs a cursor, and open() works only on a prepared
    // statement, so that one is prepared each time.
    if (known && !known->severalRows) {
        adopt(sqlWithNames, *known);
        return;
    }
    prepare(sqlWithNames);
    // A known entry is not replaced: prepare() has just set severalRows to false in m_description,
    // and keeping that would wipe out the true that led here.
    if (!known)
        cache.keep(m_connection.origin(), sqlWithNames, m_description);
}

void Statement::refresh(const QString& sqlWithNames, StatementCache& cache)
{
    // Forgotten first, so that the old description is gone even if prepare() throws.
    cache.forget(sqlWithNames);
    prepare(sqlWithNames);
    cache.keep(m_connection.origin(), sqlWithNames, m_description);
}

// Runs attempt() and, after a refusal, lets StatementCache::afterRefusal decide whether a kept
// description may be to blame. The attempt can run twice, so it must build what it needs anew each
// time and rely on nothing left by the first run.
Attempt Statement::runUnderCacheRule(const QString& sqlWithNames, StatementCache& cache, bool select,
                                     const std::function<Attempt()>& attempt)
{
    std::exception_ptr refusal;
    // Holds for a RefusedBeforeSending exception and also for an attempt that returns without
    // having run; only a DatabaseError caught below changes it.
    RefusedBy refusedBy = RefusedBy::ThisProgram;
    try {
        if (attempt() == Attempt::Ran)
            return Attempt::Ran;
    } catch (const RefusedBeforeSending&) {
        refusal = std::current_exception();
    } catch (const DatabaseError&) {
        refusal = std::current_exception();
        refusedBy = RefusedBy::Server;
    }
    // Decided outside the catch blocks, so that a refusal by exception and one by return value
    // follow the same path.
    switch (StatementCache::afterRefusal({.adopted = !prepared(), .select = select, .refusedBy = refusedBy})) {
    case AfterRefusal::AskAfresh:
        refresh(sqlWithNames, cache);
        // The second outcome is final: its exception or result goes straight to the caller, and
        // the first refusal is dropped.
        return attempt();
    case AfterRefusal::Forget:
        cache.forget(sqlWithNames);
        break;
    case AfterRefusal::Stands:
        break;
    }
    // Without a stored exception the attempt refused by its return value, which is passed on in
    // the same form.
    if (refusal)
        std::rethrow_exception(refusal);
    return Attempt::RefusedBeforeSending;
}

// Takes over both layouts and brings what depends on them into line: the column names and the size
// of m_row. m_description.outputs must already describe the same columns as output.
void Statement::takeMetadata(FbRef<Firebird::IMessageMetadata> input, FbRef<Firebird::IMessageMetadata> output)
{
    m_input = std::move(input);
    m_output = std::move(output);
    m_columnNames.clear();
    for (const ColumnDescription& c : m_description.outputs)
        m_columnNames << c.name;
    FbStatus status(m_connection.master());
    // Sized for one whole output message, since the client writes each row straight into this
    // buffer at the offsets m_output gives.
    m_row.assign(m_output->getMessageLength(status.get()), 0);
    status.check();
}

// Returns how many characters a text parameter can hold, or -1 when it is not text. The server
// gives the length in bytes, so a UTF8 parameter of 40 bytes gives 40 / 4 = 10.
int Statement::parameterCharacterLimit(unsigned position)
{
    FbStatus status(m_connection.master());
    const unsigned type = m_input->getType(status.get(), position) & ~1u;
    const unsigned bytes = m_input->getLength(status.get(), position);
    // The low byte is the character set; the collation is kept above it.
    const unsigned charset = m_input->getCharSet(status.get(), position) & 0xFF;
    status.check();
    if (type != SQL_TEXT && type != SQL_VARYING)
        return -1;
    return int(bytes / bytesPerCharacter(charset));
}

// Works in two passes, because the offsets are known only when the whole layout is: the first
// declares a type for each value, the second writes the values. The buffer can be read only with
// the metadata handed back beside it.
QByteArray Statement::buildInput(const std::vector<SqlValue>& values, FbRef<Firebird::IMessageMetadata>& metadata)
{
    Firebird::IMaster* fb = m_connection.master();
    FbStatus status(fb);
    Firebird::IMessageMetadata* described = m_input.get();
    const unsigned count = described->getCount(status.get());
    // Counts places, not names: a parameter used twice in the SQL has two '?' and needs two
    // values.
    if (count != values.size())
        throw RefusedBeforeSending(QStringLiteral("O comando tem %1 parâmetros e recebeu %2 valores.").arg(count).arg(values.size()));

    // Each value travels in its own type; the server converts it to the
    // column's. Text bound to an integer is converted here, strictly.
    std::vector<SqlValue> wire(values);
    // Encoded in the first pass, which needs the byte length for the layout, and kept for the
    // second, which copies the bytes.
    std::vector<QByteArray> texts(count);
    FbRef<Firebird::IMetadataBuilder> builder(fb->getMetadataBuilder(status.get(), count));
    status.check();
    for (unsigned i = 0; i < count; ++i) {
        const unsigned serverType = described->getType(status.get(), i) & ~1u;
        const int serverScale = described->getScale(status.get(), i);
        status.check();
        const QString what = parameterWhat(m_parameterNames.value(int(i)));
        SqlValue& v = wire[i];
        // "123" for an INTEGER goes out as a number, and "12.5" throws with the parameter's name.
        // For a column with decimals the text is sent as it is and the server converts it.
        if (v.kind() == SqlValue::Kind::Text && isIntegerType(serverType) && serverScale == 0)
            v = SqlValue::fromInteger(v.toInteger(what));
        switch (v.kind()) {
        case SqlValue::Kind::Null:
            // A null has no type of its own, so it borrows the one the server described.
            builder->setType(status.get(), i, serverType | 1);
            builder->setSubType(status.get(), i, described->getSubType(status.get(), i));
            builder->setLength(status.get(), i, described->getLength(status.get(), i));
            builder->setScale(status.get(), i, serverScale);
            builder->setCharSet(status.get(), i, described->getCharSet(status.get(), i));
            break;
        case SqlValue::Kind::Integer:
            builder->setType(status.get(), i, SQL_INT64 | 1);
            builder->setLength(status.get(), i, sizeof(qint64));
            // The scale travels with the integer, so 399 with scale -2 arrives as exactly 3.99.
            builder->setScale(status.get(), i, v.scale());
            break;
        case SqlValue::Kind::Float:
            builder->setType(status.get(), i, SQL_DOUBLE | 1);
            builder->setLength(status.get(), i, sizeof(double));
            builder->setScale(status.get(), i, 0);
            break;
        case SqlValue::Kind::Boolean:
            builder->setType(status.get(), i, SQL_BOOLEAN | 1);
            builder->setLength(status.get(), i, 1);
            break;
        case SqlValue::Kind::Text:
            texts[i] = Win1252::encode(v.text(), what);
            builder->setType(status.get(), i, SQL_VARYING | 1);
            // Empty text is declared one byte long, but the length written in the second pass is
            // 0, so it still arrives empty and not as null.
            builder->setLength(status.get(), i, unsigned(std::max<qsizetype>(texts[i].size(), 1)));
            builder->setCharSet(status.get(), i, kWin1252);
            builder->setScale(status.get(), i, 0);
            break;
        case SqlValue::Kind::Date:
            builder->setType(status.get(), i, SQL_TYPE_DATE | 1);
            builder->setLength(status.get(), i, sizeof(ISC_DATE));
            break;
        case SqlValue::Kind::Time:
            builder->setType(status.get(), i, SQL_TYPE_TIME | 1);
            builder->setLength(status.get(), i, sizeof(ISC_TIME));
            break;
        case SqlValue::Kind::Timestamp:
            builder->setType(status.get(), i, SQL_TIMESTAMP | 1);
            builder->setLength(status.get(), i, sizeof(ISC_TIMESTAMP));
            break;
        }
        status.check();
    }
    metadata.reset(builder->getMetadata(status.get()));
    status.check();

    // Starts as zeros, so the data bytes of a null, which the second pass does not write, have a
    // defined content.
    QByteArray buffer(int(metadata->getMessageLength(status.get())), '\0');
    status.check();
    auto* base = reinterpret_cast<unsigned char*>(buffer.data());
    Firebird::IUtil* util = fb->getUtilInterface();
    for (unsigned i = 0; i < count; ++i) {
        unsigned char* p = base + metadata->getOffset(status.get(), i);
        const unsigned nullOffset = metadata->getNullOffset(status.get(), i);
        status.check();
        const SqlValue& v = wire[i];
        // Each value has a separate two-byte indicator: -1 marks a null, 0 a value that is
        // present.
        writeAs<short>(base + nullOffset, v.isNull() ? -1 : 0);
        switch (v.kind()) {
        case SqlValue::Kind::Null:
            break;
        case SqlValue::Kind::Integer:
            writeAs<qint64>(p, v.integer());
            break;
        case SqlValue::Kind::Float:
            // The kind is already known to be Float, so this cannot throw and the name can stay
            // empty.
            writeAs<double>(p, v.toDouble(QString()));
            break;
        case SqlValue::Kind::Boolean:
            *p = v.integer() ? 1 : 0;
            break;
        case SqlValue::Kind::Text:
            // A varying text is its length in two bytes followed by the characters, with no
            // terminator.
            writeAs<quint16>(p, quint16(texts[i].size()));
            std::memcpy(p + 2, texts[i].constData(), size_t(texts[i].size()));
            break;
        case SqlValue::Kind::Date:
        case SqlValue::Kind::Time:
        case SqlValue::Kind::Timestamp: {
            const QDateTime dt = v.toDateTime(QString());
            const QDate d = dt.date();
            const QTime t = dt.time();
            const ISC_DATE date = util->encodeDate(unsigned(d.year()), unsigned(d.month()), unsigned(d.day()));
            // Firebird counts fractions of a second in ten-thousandths, so 250 ms is passed as
            // 2500.
            const ISC_TIME time = util->encodeTime(unsigned(t.hour()), unsigned(t.minute()), unsigned(t.second()),
                                                   unsigned(t.msec()) * 10);
            if (v.kind() == SqlValue::Kind::Date)
                writeAs<ISC_DATE>(p, date);
            else if (v.kind() == SqlValue::Kind::Time)
                writeAs<ISC_TIME>(p, time);
            else
                writeAs<ISC_TIMESTAMP>(p, ISC_TIMESTAMP{date, time});
            break;
        }
        }
    }
    return buffer;
}

// Runs the command without an output message, so a row it might return is not read. It works for a
// prepared and for an adopted command alike.
void Statement::execute(const std::vector<SqlValue>& values)
{
    closeCursor();
    FbRef<Firebird::IMessageMetadata> input;
    QByteArray buffer = buildInput(values, input);
    FbStatus status(m_connection.master());
    send(status, input.get(), buffer.data(), nullptr, nullptr);
}

// Throws on failure unless the error code is in expected; then it returns with status still
// failed, and the caller must look at it. Leaving early still ends the wait, through ServerWait's
// destructor.
void Statement::send(FbStatus& status, Firebird::IMessageMetadata* input, void* inputBuffer,
                     Firebird::IMessageMetadata* output, void* outputBuffer, const std::set<long>& expected)
{
    Firebird::ITransaction* transaction = m_transaction.handle();
    // The server may wait for a row another station holds, then answers.
    ServerWait wait(m_connection.callTerms(m_transaction.lockTimeoutSeconds()));
    if (m_statement)
        m_statement->execute(status.get(), transaction, input, inputBuffer, output, outputBuffer);
    else
        m_connection.attachment()->execute(status.get(), transaction, unsigned(m_sql.size()), m_sql.constData(),
                                         m_connection.sqlDialect(), input, inputBuffer, output, outputBuffer);
    // "No row" is the server's answer, whatever the watchdog did after it.
    if (status.failed() && expected.count(status.errorCode()))
        return;
    wait.check(status);
}

void Statement::open(const std::vector<SqlValue>& values)
{
    closeCursor();
    if (!m_statement)
        throw RefusedBeforeSending(QStringLiteral("O comando não foi preparado no servidor."));
    FbRef<Firebird::IMessageMetadata> input;
    QByteArray buffer = buildInput(values, input);
    FbStatus status(m_connection.master());
    Firebird::ITransaction* transaction = m_transaction.handle();
    ServerWait wait(m_connection.callTerms(m_transaction.lockTimeoutSeconds()));
    Firebird::IResultSet* cursor =
        m_statement->openCursor(status.get(), transaction, input.get(), buffer.data(), m_output.get(), 0);
    wait.check(status);
    m_cursor.reset(cursor);
}

// Reads a row without a cursor, so it also works for an adopted command. The caller's row is
// changed only when the result is Singleton::Row.
Statement::Singleton Statement::executeSingleton(const std::vector<SqlValue>& values, std::vector<SqlValue>& row)
{
    closeCursor();
    FbRef<Firebird::IMessageMetadata> input;
    QByteArray buffer = buildInput(values, input);
    FbStatus status(m_connection.master());
    // Clears what an earlier row left in the shared buffer.
    std::fill(m_row.begin(), m_row.end(), 0);
    // These two codes are answers and not errors here: the first means no row, the second more
    // than one.
    send(status, input.get(), buffer.data(), m_output.get(), m_row.data(), {isc_stream_eof, isc_sing_select_err});
    if (status.failed())
        return status.errorCode() == isc_stream_eof ? Singleton::NoRow : Singleton::SeveralRows;
    row = readRow();
    return Singleton::Row;
}

// Returns false at the end of the rows and also when no cursor is open, so calling it again after
// the last row does no harm. The caller's row is then left as it was.
bool Statement::fetch(std::vector<SqlValue>& row)
{
    if (!m_cursor)
        return false;
    FbStatus status(m_connection.master());
    ServerWait wait(m_connection.callTerms());
    const int result = m_cursor->fetchNext(status.get(), m_row.data());
    wait.check(status);
    if (result != Firebird::IStatus::RESULT_OK) {
        // Closed as soon as the rows run out, without waiting for the next command or the
        // destructor.
        closeCursor();
        return false;
    }
    row = readRow();
    return true;
}

// Decodes what m_row holds now, so it must run before the next fetch overwrites the buffer. A text
// BLOB column is read from the server during this call.
std::vector<SqlValue> Statement::readRow()
{
    std::vector<SqlValue> row;
    for (unsigned i = 0; i < unsigned(m_columnNames.size()); ++i)
        row.push_back(readColumn(i, m_row.data()));
    return row;
}

SqlValue Statement::readColumn(unsigned index, const unsigned char* row)
{
    Firebird::IMaster* fb = m_connection.master();
    FbStatus status(fb);
    const unsigned type = m_output->getType(status.get(), index) & ~1u;
    const int scale = m_output->getScale(status.get(), index);
    const unsigned length = m_output->getLength(status.get(), index);
    const unsigned offset = m_output->getOffset(status.get(), index);
    const unsigned nullOffset = m_output->getNullOffset(status.get(), index);
    status.check();
    // Tested before the type, so a null reads as Null even in a column whose type is refused
    // below.
    if (readAs<short>(row + nullOffset) != 0)
        return {};
    const unsigned char* p = row + offset;
    const QString what = QStringLiteral("a coluna %1").arg(m_columnNames.value(int(index)));
    Firebird::IUtil* util = fb->getUtilInterface();
    switch (type) {
    case SQL_SHORT:
        // The raw integer and its scale are kept apart: 399 with scale -2 becomes the exact value
        // 3.99.
        return SqlValue::fromInteger(readAs<qint16>(p), scale);
    case SQL_LONG:
        return SqlValue::fromInteger(readAs<qint32>(p), scale);
    case SQL_INT64:
        return SqlValue::fromInteger(readAs<qint64>(p), scale);
    case SQL_FLOAT:
        // Through its shortest text, so a FLOAT 3.999 reads as 3.999.
        return SqlValue::fromFloat(shortestText(readAs<float>(p)).toDouble());
    case SQL_DOUBLE:
    case SQL_D_FLOAT: {
        const double value = readAs<double>(p);
        if (scale >= 0)
            return SqlValue::fromFloat(value);
        // A dialect 1 NUMERIC is kept as a double; round it to its scale.
        return SqlValue::fromFloat(QString::number(value, 'f', -scale).toDouble());
    }
    case SQL_TEXT: {
        // A CHAR column comes padded with spaces to its full length, so the ones at the end are
        // cut off. Those that were stored on purpose cannot be told apart and go too.
        QString text = Win1252::decode(QByteArrayView(p, qsizetype(length)));
        qsizetype end = text.size();
        while (end > 0 && text.at(end - 1) == QLatin1Char(' '))
            --end;
        text.truncate(end);
        return SqlValue::fromText(text);
    }
    case SQL_VARYING: {
        // Only the bytes in use are decoded; the rest of the column's space is filler. Spaces at
        // the end are kept, unlike for CHAR.
        const quint16 used = readAs<quint16>(p);
        return SqlValue::fromText(Win1252::decode(QByteArrayView(p + 2, qsizetype(used))));
    }
    case SQL_BLOB: {
        // Any other kind of BLOB leaves the switch and is refused as an unsupported type.
        if (m_output->getSubType(status.get(), index) != isc_blob_text)
            break;
        // The server hands a text BLOB over in the connection's character set.
        return SqlValue::fromText(Win1252::decode(readBlob(readAs<ISC_QUAD>(p))));
    }
    case SQL_BOOLEAN:
        return SqlValue::fromBoolean(*p != 0);
    case SQL_TYPE_DATE: {
        unsigned y, m, d;
        util->decodeDate(readAs<ISC_DATE>(p), &y, &m, &d);
        return SqlValue::fromDate(QDate(int(y), int(m), int(d)));
    }
    case SQL_TYPE_TIME: {
        unsigned h, mi, s, f;
        util->decodeTime(readAs<ISC_TIME>(p), &h, &mi, &s, &f);
        // From ten-thousandths of a second to milliseconds: 1234 becomes 123, and the last digit
        // is lost.
        return SqlValue::fromTime(QTime(int(h), int(mi), int(s), int(f / 10)));
    }
    case SQL_TIMESTAMP: {
        const auto ts = readAs<ISC_TIMESTAMP>(p);
        unsigned y, m, d, h, mi, s, f;
        util->decodeDate(ts.timestamp_date, &y, &m, &d);
        util->decodeTime(ts.timestamp_time, &h, &mi, &s, &f);
        return SqlValue::fromTimestamp(QDateTime(QDate(int(y), int(m), int(d)), QTime(int(h), int(mi), int(s), int(f / 10))));
    }
    default:
        break;
    }
    throw RefusedBeforeSending(
        QStringLiteral("O tipo da coluna %1 (%2) não é suportado.").arg(m_columnNames.value(int(index))).arg(type));
}

// Collects the whole BLOB in memory. The id has to be opened under the transaction that read the
// row.
QByteArray Statement::readBlob(ISC_QUAD id)
{
    FbStatus status(m_connection.master());
    Firebird::ITransaction* transaction = m_transaction.handle();
    FbRef<Firebird::IBlob> blob;
    {
        // The block ends this wait before the reading starts, so the two are timed separately.
        ServerWait wait(m_connection.callTerms());
        blob.reset(m_connection.attachment()->openBlob(status.get(), transaction, &id, 0, nullptr));
        wait.check(status);
    }
    QByteArray bytes;
    char segment[16384];
    for (;;) {
        unsigned length = 0;
        // Armed anew for each piece, so the bound applies to one answer of the server and a long
        // BLOB may take longer in total.
        ServerWait wait(m_connection.callTerms());
        const int result = blob->getSegment(status.get(), sizeof segment, segment, &length);
        wait.check(status);
        // RESULT_SEGMENT means that the buffer was filled before the segment ended. Its bytes are
        // good and the next round brings the rest; any other result ends the loop.
        if (result != Firebird::IStatus::RESULT_OK && result != Firebird::IStatus::RESULT_SEGMENT)
            break;
        bytes.append(segment, qsizetype(length));
    }
    // A failed close is reported to endOrRelease and not thrown, since all the bytes have been
    // read by then.
    blob.endOrRelease([&](Firebird::IBlob* open) {
        ServerWait wait(m_connection.callTerms());
        open->close(status.get());
        return !status.failed();
    });
    return bytes;
}

// Called before each new run and from close(), also when no cursor is open. An error from the
// server goes to endOrRelease as false and not to the caller, because the destructor comes through
// here as well.
void Statement::closeCursor() noexcept
{
    m_cursor.endOrRelease([this](Firebird::IResultSet* cursor) {
        FbStatus status(m_connection.master());
        ServerWait wait(m_connection.callTerms());
        cursor->close(status.get());
        return !status.failed();
    });
}

// Takes things down in the reverse order of their making: the cursor goes before the statement it
// was opened from. The SQL text and the description stay until the next prepare() or adopt()
// replaces them.
void Statement::close() noexcept
{
    closeCursor();
    m_input.reset();
    m_output.reset();
    m_statement.endOrRelease([this](Firebird::IStatement* statement) {
        FbStatus status(m_connection.master());
        ServerWait wait(m_connection.callTerms());
        statement->free(status.get());
        return !status.failed();
    });
}
