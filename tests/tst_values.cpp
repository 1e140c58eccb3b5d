// Values both ways between the program and real databases of both dialects.
#include "db/components/TField.h"
#include "db/components/TIBDataSet.h"
#include "db/components/TIBQuery.h"
#include "base/DatabaseError.h"
#include "tests/support/TestConnection.h"
#include "tests/support/TestServer.h"

#include <QtTest>
#include <map>
#include <memory>

// Runs the program's own components against two real databases, one per SQL dialect, which all the
// tests share for the whole run. Rows 1 and 2 are only read by the tests; those that write use IDs
// of their own (from 101, from 201, 300 to 302, and 900 for a row that must not arrive), so that
// reading back by ID finds the right row. A new test needs a free range.
class TestValues : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void read_data();
    void read();
    void nullsReadAsEmptyAndZero();
    void textRoundTrip_data();
    void textRoundTrip();
    void unrepresentableCharacterIsRefused();
    void integerTextIsStrict_data();
    void integerTextIsStrict();
    void integerFromAFloatTakesTheWholeRange();
    void doubleIntoNumericIsRounded();
    void parametersInsideLiterals();
    void textLongerThanItsParameter_data();
    void textLongerThanItsParameter();

private:
    // Only 1 and 3 are keys; at() throws for another dialect instead of adding an empty entry.
    TestDatabase& db(int dialect) { return *m_databases.at(dialect); }
    std::map<int, std::unique_ptr<TestDatabase>> m_databases;
};

void TestValues::initTestCase()
{
    // A failure here keeps the test functions from running, so they can count on both databases
    // being there.
    if (!TestServer::available())
        QFAIL(TestServer::kMissing);
    for (int dialect : {1, 3})
        m_databases[dialect] = std::make_unique<TestDatabase>(QStringLiteral("values.sql"),
                                                              TestDatabase::Engine::Server, dialect);
    // The new column must be committed before the UPDATE can name it. Only dialect 3 gets it,
    // which is why its row in read_data stands outside the loop over both dialects.
    db(3).run(QStringLiteral("ALTER TABLE VALORES ADD V_BIGINT BIGINT; COMMIT;"
                             "UPDATE VALORES SET V_BIGINT = -9223372036854775808 WHERE ID = 1; COMMIT;"));
}

void TestValues::cleanupTestCase() { m_databases.clear(); }

void TestValues::read_data()
{
    QTest::addColumn<int>("dialect");
    QTest::addColumn<QString>("column");
    // The text can depend on the dialect: V_NUM184 reads 3.9990 in dialect 3, padded to its scale,
    // and 3.999 in dialect 1. V_INTTEXT keeps its leading zeros here, though both numeric readings
    // drop them.
    QTest::addColumn<QString>("asString");
    QTest::addColumn<double>("asFloat");
    // Fractions are rounded, not cut: 3.99 gives 4 and 1234567.89 gives 1234568.
    QTest::addColumn<qint64>("asInteger");

    for (int dialect : {1, 3}) {
        // Returns a pointer because a lambda with a deduced return type would try to copy the row,
        // and QTestData cannot be copied. Callers dereference it and stream the three expected
        // values after the dialect and column.
        const auto row = [dialect](const char* name) {
            return &(QTest::newRow(qPrintable(QStringLiteral("d%1 %2").arg(dialect).arg(QLatin1String(name))))
                     << dialect << QString::fromLatin1(name));
        };
        *row("V_SMALLINT") << "-12" << -12.0 << qint64(-12);
        *row("V_INTEGER") << "123456" << 123456.0 << qint64(123456);
        *row("V_NUM152") << "3.99" << 3.99 << qint64(4);
        *row("V_NUM184") << (dialect == 3 ? "3.9990" : "3.999") << 3.999 << qint64(4);
        *row("V_DEC92") << "1234567.89" << 1234567.89 << qint64(1234568);
        *row("V_FLOAT") << "3.999" << 3.999 << qint64(4);
        *row("V_DOUBLE") << "3.999" << 3.999 << qint64(4);
        *row("V_INTTEXT") << "00123" << 123.0 << qint64(123);
    }
    // The magnitude is 2 to the 63rd, a power of two, so the double holds it exactly.
    QTest::newRow("d3 V_BIGINT smallest") << 3 << "V_BIGINT" << "-9223372036854775808" << -9223372036854775808.0
                                          << std::numeric_limits<qint64>::min();
}

void TestValues::read()
{
    QFETCH(int, dialect);
    QFETCH(QString, column);
    QFETCH(QString, asString);
    QFETCH(double, asFloat);
    QFETCH(qint64, asInteger);

    TestConnection connection(db(dialect));
    // Expected values differ by dialect, so a connection opened in the wrong one must show here
    // and not as a puzzling value below.
    QCOMPARE(connection.database.sqlDialect(), unsigned(dialect));
    TIBQuery query(&connection.database, &connection.transaction);
    // A column name cannot be a bound parameter, so it is put into the text.
    query.SQL.Add(QStringLiteral("select %1 from VALORES where ID = 1").arg(column));
    query.Open();
    QCOMPARE(query.FieldByName(column).AsString(), asString);
    // QCOMPARE allows doubles a relative difference of about 1e-12. A 32-bit 3.999 simply widened
    // to double is about 3.9990000725 and would fail, so a float has to come back as the decimal
    // it shows.
    QCOMPARE(query.FieldByName(column).AsFloat(), asFloat);
    QCOMPARE(query.Fields(0).AsInteger(), asInteger);
}

void TestValues::nullsReadAsEmptyAndZero()
{
    for (int dialect : {1, 3}) {
        TestConnection connection(db(dialect));
        TIBQuery query(&connection.database, &connection.transaction);
        query.SQL.Add(QStringLiteral("select * from VALORES where ID = 2"));
        query.Open();
        QCOMPARE(query.RecordCount(), 1);
        for (const char* column : {"V_SMALLINT", "V_NUM152", "V_FLOAT", "V_CHAR", "V_NONE", "V_DATE", "V_TIMESTAMP"}) {
            // IsNull is what tells a NULL from a stored empty text or zero, since the other
            // readings give the same result for both. AsFloat must give 0 even for the text and
            // date columns, without throwing.
            TField& field = query.FieldByName(QLatin1String(column));
            QVERIFY2(field.IsNull(), column);
            QCOMPARE(field.AsString(), QString());
            QCOMPARE(field.AsFloat(), 0.0);
        }
    }
    // Text, dates and padding, read once in each dialect.
    TestConnection d3(db(3));
    TIBQuery query(&d3.database, &d3.transaction);
    query.SQL.Add(QStringLiteral("select V_CHAR, V_VARCHAR, V_UTF8, V_DATE, V_TIMESTAMP from VALORES where ID = 1"));
    query.Open();
    // The value comes back without the blanks that pad a CHAR column.
    QCOMPARE(query.FieldByName(QStringLiteral("V_CHAR")).AsString(), QStringLiteral("abc"));
    // The lower-case name is deliberate: fields are found whatever the case.
    QCOMPARE(query.FieldByName(QStringLiteral("v_varchar")).AsString(), QStringLiteral("Pão Francês"));
    QCOMPARE(query.FieldByName(QStringLiteral("V_UTF8")).AsString(), QStringLiteral("Maçã €"));
    QCOMPARE(query.FieldByName(QStringLiteral("V_DATE")).AsString(), QStringLiteral("2026-12-18"));
    QCOMPARE(query.FieldByName(QStringLiteral("V_TIMESTAMP")).AsDateTime(),
             QDateTime(QDate(2026, 12, 18), QTime(10, 20, 30)));
    TestConnection d1(db(1));
    TIBQuery legacy(&d1.database, &d1.transaction);
    legacy.SQL.Add(QStringLiteral("select V_DATE from VALORES where ID = 1"));
    legacy.Open();
    // A dialect 1 DATE also carries a time of day, so its text has one even at midnight.
    QCOMPARE(legacy.Fields(0).AsString(), QStringLiteral("2026-12-18 00:00:00"));
}

// A dataset that inserts into VALORES, as the shelf-label dataset does.
struct ValuesDataSet {
    // Must stay the first member: the fields are constructed with its address, and members are
    // built in declaration order and destroyed in reverse.
    TIBDataSet dataSet;
    TIntegerField id;
    TIntegerField integer;
    TFloatField num152;
    TIBStringField varchar;
    TIBStringField none;
    TIBStringField utf8;

    // Leaves the dataset open on a new row, so a caller only sets fields and then calls save().
    // One object serves one row.
    explicit ValuesDataSet(TestConnection& c)
        : dataSet(&c.database, &c.transaction), id(&dataSet, QStringLiteral("ID")),
          integer(&dataSet, QStringLiteral("V_INTEGER")), num152(&dataSet, QStringLiteral("V_NUM152")),
          varchar(&dataSet, QStringLiteral("V_VARCHAR"), 20), none(&dataSet, QStringLiteral("V_NONE"), 20),
          utf8(&dataSet, QStringLiteral("V_UTF8"), 20)
    {
        // The tests write no row with ID 0; the select is there for its columns.
        dataSet.SelectSQL.Add(QStringLiteral("select ID, V_INTEGER, V_NUM152, V_VARCHAR, V_NONE, V_UTF8 "
                                             "from VALORES where ID = 0"));
        dataSet.InsertSQL.Add(QStringLiteral("insert into VALORES (ID, V_INTEGER, V_NUM152, V_VARCHAR, V_NONE, V_UTF8)"));
        dataSet.InsertSQL.Add(QStringLiteral("values (:ID, :V_INTEGER, :V_NUM152, :V_VARCHAR, :V_NONE, :V_UTF8)"));
        dataSet.Open();
        dataSet.Insert();
    }
    // The order matters: Post ends the editing of the row, ApplyUpdates sends it to the server,
    // and the commit makes it visible to other connections. CommitRetaining keeps the transaction
    // usable for the readBack that follows.
    void save(TestConnection& c)
    {
        dataSet.Post();
        dataSet.ApplyUpdates();
        c.transaction.CommitRetaining();
    }
};

// Reads one column through the same connection that wrote it. A NULL comes back as empty text.
static QString readBack(TestConnection& c, const QString& column, int id)
{
    TIBQuery query(&c.database, &c.transaction);
    query.SQL.Add(QStringLiteral("select %1 from VALORES where ID = :ID").arg(column));
    query.ParamByName(QStringLiteral("ID")).setAsInteger(id);
    query.Open();
    return query.Fields(0).AsString();
}

void TestValues::textRoundTrip_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("bread") << QStringLiteral("Pão Francês");
    QTest::newRow("apple") << QStringLiteral("Maçã");
    // The euro sign, the dash and the curly quotes exist in WIN1252 but not in Latin-1, so mixing
    // up the two shows here.
    QTest::newRow("euro") << QStringLiteral("€ 1,99 – “promoção”");
}

void TestValues::textRoundTrip()
{
    QFETCH(QString, text);
    // Static, because the function runs once per data row against the same database: the rows get
    // 101, 102 and 103.
    static int id = 100;
    ++id;
    TestConnection c(db(3));
    ValuesDataSet row(c);
    row.id.setAsInteger(id);
    for (TIBStringField* field : {&row.varchar, &row.none, &row.utf8})
        field->setAsString(text);
    row.save(c);
    for (const char* column : {"V_VARCHAR", "V_NONE", "V_UTF8"})
        QCOMPARE(readBack(c, QLatin1String(column), id), text);
    // Another client sees the same characters, not bytes read in another set.
    QCOMPARE(db(3).scalar(QStringLiteral("select V_UTF8 || '|' || V_VARCHAR from VALORES where ID = %1;").arg(id)),
             text + QLatin1Char('|') + text);
}

void TestValues::unrepresentableCharacterIsRefused()
{
    TestConnection c(db(3));
    ValuesDataSet row(c);
    row.id.setAsInteger(900);
    row.varchar.setAsString(QStringLiteral("arroz 中"));
    // Caught by hand because the message is checked as well: it has to name both the character and
    // the character set.
    try {
        row.save(c);
        QFAIL("a character outside WIN1252 was accepted");
    } catch (const DatabaseError& e) {
        QVERIFY2(e.message().contains(QStringLiteral("中")), qPrintable(e.message()));
        QVERIFY2(e.message().contains(QStringLiteral("WIN1252")), qPrintable(e.message()));
    }
    // Asked outside the failed connection: no part of the row was stored.
    QCOMPARE(db(3).scalar(QStringLiteral("select count(*) from VALORES where ID = 900;")), QStringLiteral("0"));

    // A lookup with such a text fails the same way instead of matching "arroz ?".
    TIBQuery query(&c.database, &c.transaction);
    query.SQL.Add(QStringLiteral("select count(*) from VALORES where V_VARCHAR = :T"));
    query.ParamByName(QStringLiteral("T")).setAsString(QStringLiteral("arroz 中"));
    // Setting the text does not throw; the refusal comes when the query is opened.
    QVERIFY_THROWS_EXCEPTION(DatabaseError, query.Open());
}

void TestValues::integerTextIsStrict_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("stored");
    QTest::newRow("digits") << "123" << true << "123";
    QTest::newRow("signed") << "-7" << true << "-7";
    QTest::newRow("smallest") << "-2147483648" << true << "-2147483648";
    // Accepted, and stored as NULL, which readBack returns as empty text.
    QTest::newRow("empty is NULL") << "" << true << "";
    QTest::newRow("fraction") << "123.5" << false << "";
    QTest::newRow("hex") << "0x1A" << false << "";
    QTest::newRow("exponent") << "1e3" << false << "";
    QTest::newRow("blanks") << " 42 " << false << "";
    QTest::newRow("letters") << "12A" << false << "";
    // Only digits, but beyond the 32-bit maximum of 2147483647.
    QTest::newRow("too big") << "99999999999" << false << "";
}

void TestValues::integerTextIsStrict()
{
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    QFETCH(QString, stored);
    static int id = 200;
    ++id;
    TestConnection c(db(3));
    ValuesDataSet row(c);
    row.id.setAsInteger(id);
    if (!accepted) {
        try {
            // A field refuses the text at once, before anything is posted, whereas the parameter
            // below takes it and the refusal comes from Open.
            row.integer.setAsString(text);
            QFAIL("non-integer text accepted by an integer field");
        } catch (const DatabaseError& e) {
            QVERIFY2(e.message().contains(QStringLiteral("V_INTEGER")), qPrintable(e.message()));
            // The same state is expected for every refused text, even the number that is merely
            // too big.
            QCOMPARE(e.sqlState(), QStringLiteral("22018"));
        }
        // The same text bound to an integer parameter is refused too, where
        // the server would have rounded or read it as hex or exponent.
        TIBQuery query(&c.database, &c.transaction);
        query.SQL.Add(QStringLiteral("select count(*) from VALORES where V_INTEGER = :N"));
        query.ParamByName(QStringLiteral("N")).setAsString(text);
        QVERIFY_THROWS_EXCEPTION(DatabaseError, query.Open());
        return;
    }
    row.integer.setAsString(text);
    row.save(c);
    QCOMPARE(readBack(c, QStringLiteral("V_INTEGER"), id), stored);
}

// As its text does: the smallest INTEGER is one more in magnitude than the largest.
void TestValues::integerFromAFloatTakesTheWholeRange()
{
    TestConnection c(db(3));
    // Incremented before use, so the rows are 301 and 302; 300 belongs to
    // doubleIntoNumericIsRounded.
    int id = 300;
    for (const double value : {-2147483648.0, 2147483647.0}) {
        ValuesDataSet row(c);
        row.id.setAsInteger(++id);
        row.integer.setAsFloat(value);
        row.save(c);
        QCOMPARE(readBack(c, QStringLiteral("V_INTEGER"), id), QString::number(qint64(value)));
    }
    ValuesDataSet row(c);
    row.id.setAsInteger(++id);
    // One step beyond either end, and a fraction: setAsFloat throws instead of wrapping or
    // rounding, so this row is never saved.
    for (const double value : {-2147483649.0, 2147483648.0, 1.5})
        QVERIFY_THROWS_EXCEPTION(DatabaseError, row.integer.setAsFloat(value));
}

void TestValues::doubleIntoNumericIsRounded()
{
    // ID 300 can serve both passes because each dialect has its own database.
    for (int dialect : {1, 3}) {
        TestConnection c(db(dialect));
        ValuesDataSet row(c);
        row.id.setAsInteger(300);
        // 2.679 cut to two decimals would be 2.67.
        row.num152.setAsFloat(2.679);
        row.save(c);
        QCOMPARE(readBack(c, QStringLiteral("V_NUM152"), 300), QStringLiteral("2.68"));
    }
}

void TestValues::parametersInsideLiterals()
{
    TestConnection c(db(3));
    TIBQuery query(&c.database, &c.transaction);
    // Only :P is a parameter. The colons in 'a:b' and in '''x:y''', whose doubled quotes stand for
    // quotes inside the literal, are plain text, and :Q sits in a comment.
    query.SQL.Add(QStringLiteral("select 'a:b' || cast(:P as varchar(60)) || '''x:y''' /* :Q */ from rdb$database"));
    // The quote, the semicolon and the dashes must come back unchanged, as they travel as a bound
    // value and not as part of the SQL. The lower-case p also finds :P.
    query.ParamByName(QStringLiteral("p")).setAsString(QStringLiteral("O'Brien's; drop table VALORES --"));
    query.Open();
    QCOMPARE(query.Fields(0).AsString(), QStringLiteral("a:bO'Brien's; drop table VALORES --'x:y'"));
    QVERIFY_THROWS_EXCEPTION(DatabaseError, query.ParamByName(QStringLiteral("Q")));
}

void TestValues::textLongerThanItsParameter_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<int>("size");
    QTest::newRow("varchar") << "V_VARCHAR" << 20;
    QTest::newRow("char") << "V_CHAR" << 10;
    QTest::newRow("utf8, counted in characters") << "V_UTF8" << 20;
    QTest::newRow("none") << "V_NONE" << 20;
}

void TestValues::textLongerThanItsParameter()
{
    QFETCH(QString, column);
    QFETCH(int, size);
    TestConnection c(db(3));
    TIBQuery query(&c.database, &c.transaction);
    query.SQL.Add(QStringLiteral("select count(*) from VALORES where %1 = :T").arg(column));
    // This letter takes two bytes in UTF-8 and one in WIN1252, so 20 of them are 40 bytes in a
    // UTF-8 column; a limit counted in bytes would wrongly refuse them.
    const QString longest(size, QChar(u'ã'));
    // Trailing blanks do not count against the size: with size 20, 20 letters plus 3 blanks fit,
    // while 20 letters plus an x do not.
    for (const auto& [text, fits] : {std::pair{longest, true}, {longest + QStringLiteral("   "), true},
                                     {longest + QLatin1Char('x'), false}}) {
        query.Close();
        query.ParamByName(QStringLiteral("T")).setAsString(text);
        // Asked while the query is still closed, so a caller can find out before running it. Open
        // must then agree with the answer.
        QCOMPARE(query.ParamFits(QStringLiteral("T")), fits);
        if (fits) {
            // What fits, the server takes without a truncation error.
            query.Open();
            QCOMPARE(query.Fields(0).AsInteger(), qint64(0));
        } else {
            QVERIFY_THROWS_EXCEPTION(DatabaseError, query.Open());
        }
    }
    // A parameter that is not text always fits.
    query.Close();
    // Add appends, so without Clear the new select would follow the old one in the same statement.
    query.SQL.Clear();
    query.SQL.Add(QStringLiteral("select count(*) from VALORES where ID = :N"));
    query.ParamByName(QStringLiteral("N")).setAsInteger(1);
    QVERIFY(query.ParamFits(QStringLiteral("N")));
}

// Needs no display: the application object is a QCoreApplication.
QTEST_GUILESS_MAIN(TestValues)
#include "tst_values.moc"
