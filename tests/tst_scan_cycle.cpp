// The lookup and the addition, driven through the window operations, over
// a real retail database on the private server.
#include "db/components/TField.h"
#include "db/components/TIBDataSet.h"
#include "db/components/TIBQuery.h"
#include "db/settings/PasswordStore.h"
#include "retail/GondolasTable.h"
#include "shelf/ProductLookup.h"
#include "shelf/ShelfAddition.h"
#include "shelf/ShelfComponents.h"
#include "tests/support/HeadlessEntryWindow.h"
#include "tests/support/TestConnection.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestServer.h"
#include "tests/support/TestSettingsScope.h"

#include <QProcess>
#include <QtTest>
#include <ctime>
#include <memory>

// Drives a scan and its confirmation through the free functions lookupProduct and addToShelfList,
// then reads the outcome from the window's fields, messages and log and from the rows in GONDOLAS.
// QtTest calls init and cleanup around each data row, so no row sees the database or window of
// another. Tests that need other tables or rights build a second database and put a settings scope
// over it; m_components then connects there, while m_db and rows() still mean the first one.
class TestScanCycle : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void lookup_data();
    void lookup();
    void lookupRepeatsWithAFreshConnection();
    void retailColumnTypes_data();
    void retailColumnTypes();
    void entryTimeIsTheRealInstant_data();
    void entryTimeIsTheRealInstant();
    void refusedBeforeTheDatabase_data();
    void refusedBeforeTheDatabase();
    void additionWritesTheRowOnceAndLogs();
    void productAlreadyListed();
    void serverDownAtConfirmThenBack();
    void serverRuleRefusesTheRow();
    void rowHeldByAnotherStationIsWaitedForBoundedly();
    void codeThatIsNotAnInteger_data();
    void codeThatIsNotAnInteger();
    void connectionFailures_data();
    void connectionFailures();
    void databaseShutDownForMaintenance();
    void rightsAndReadOnlyInPortuguese();
    void descriptionTheConnectionCannotCarry();
    void columnsWidenedWhileTheWindowRuns_data();
    void columnsWidenedWhileTheWindowRuns();
    void noConnectionWhileAnErrorIsShown_data();
    void noConnectionWhileAnErrorIsShown();
    void passwordIsNotKeptAfterTheConnect();

private:
    // Counts through m_db and not through the components under test, so the answer holds what is
    // committed. The default condition is true for each row, which lets one statement serve with
    // and without a filter.
    int rows(const QString& where = QStringLiteral("1 = 1"))
    {
        return m_db->scalar(QStringLiteral("select count(*) from GONDOLAS where %1;").arg(where)).toInt();
    }
    // Scans barcode, as the window does when the focus leaves the field.
    void scan(const QString& barcode)
    {
        // The barcode has to be in the window first: lookupProduct is handed the window and the
        // components, not the barcode itself.
        m_window.scan(barcode);
        lookupProduct(m_window, *m_components);
    }

    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<TestSettingsScope> m_settings;
    std::unique_ptr<ShelfComponents> m_components;
    // Held by value and replaced in init by a fresh window. That also drops an onMessage handler
    // an earlier test has set, whose captured locals are gone by then.
    HeadlessEntryWindow m_window;
};

// A failure in here makes QtTest leave out all the test methods, so without a server there is one
// clear message instead of a failure for each test.
void TestScanCycle::initTestCase()
{
    if (!TestServer::available())
        QFAIL(TestServer::kMissing);
    // The expected prices are written with a decimal comma, as in 15,9. Under another default
    // locale the same value could come out as 15.9 and fail the comparison.
    QLocale::setDefault(QLocale(QStringLiteral("pt_BR")));
}

// The order matters: the settings scope is built from the database, and the components are created
// once both are in place.
void TestScanCycle::init()
{
    m_db = std::make_unique<TestDatabase>(QStringLiteral("retail.sql"));
    m_settings = std::make_unique<TestSettingsScope>(*m_db);
    m_components = std::make_unique<ShelfComponents>();
    m_window = HeadlessEntryWindow();
}

// Takes things down in the reverse order of init, so the components go while the database they
// connect to still exists.
void TestScanCycle::cleanup()
{
    m_components.reset();
    m_settings.reset();
    m_db.reset();
}

// An empty message stands for a product that was found. The other rows expect exactly one message,
// an empty code and description, and a price of 0.
void TestScanCycle::lookup_data()
{
    QTest::addColumn<QString>("barcode");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("message");

    QTest::newRow("found") << "7891000100103" << "101" << "Pão Francês kg" << "15,9" << "";
    QTest::newRow("EAN-8") << "78910005" << "105" << "Água Mineral 1,5L" << "2,49" << "";
    // The price has three decimals in the database and is rounded to two for display; trailing
    // zeros are not shown, so the result is 4 and not 4,00.
    QTest::newRow("three decimals show rounded") << "7891000200209" << "102" << "Maçã Gala kg" << "4" << "";
    QTest::newRow("price zero") << "7891000300305" << "103" << "Sabão em pó 1kg" << "0" << "";
    // The barcode's own row decides whether a product counts as found. Code 999 has a barcode but
    // no product row, so the code is shown with no description and price 0, and no message
    // appears.
    QTest::newRow("product row missing") << "7899999999991" << "999" << "" << "0" << "";
    // The apostrophe would end a quoted SQL text if the barcode were pasted into the statement.
    // Finding product 104 shows that it travels as a value.
    QTest::newRow("apostrophe and SQL matched literally") << "O'Brien's ;--" << "104" << "Café Torrado 500g" << "21,5" << "";
    QTest::newRow("not found") << "7890000000000" << "" << "" << "0" << "Produto não encontrado";
    QTest::newRow("empty") << "" << "" << "" << "0" << "Produto não encontrado";
    // A leading blank makes a different barcode, because the comparison already fails at the first
    // character. Padding concerns the end of a text only.
    QTest::newRow("not trimmed") << " 7891000100103" << "" << "" << "0" << "Produto não encontrado";
    // Trailing blanks are the server's own business: it compares text padded.
    QTest::newRow("trailing blank") << "7891000100103 " << "101" << "Pão Francês kg" << "15,9" << "";
    QTest::newRow("SQL in the barcode") << "' or 1=1 --" << "" << "" << "0" << "Produto não encontrado";
    // Longer than brr_barra VARCHAR(20): no stored barcode can equal it.
    QTest::newRow("longer than the column") << "789100010010378910001" << "" << "" << "0" << "Produto não encontrado";
    // Thirteen digits and seven blanks fill the 20 characters of the column, and four more blanks
    // make 24. The product is still found, since what exceeds the column is blank; the 21 digits
    // of the row before are not.
    QTest::newRow("column's length, then blanks") << "7891000100103       " + QString(4, ' ') << "101"
                                                  << "Pão Francês kg" << "15,9" << "";
}

void TestScanCycle::lookup()
{
    QFETCH(QString, barcode);
    QFETCH(QString, code);
    QFETCH(QString, description);
    QFETCH(QString, price);
    QFETCH(QString, message);
    // What an earlier product left must not survive the lookup.
    m_window.code = QStringLiteral("1");
    m_window.description = QStringLiteral("antigo");
    m_window.price = QStringLiteral("9");
    scan(barcode);
    QCOMPARE(m_window.code, code);
    QCOMPARE(m_window.description, description);
    QCOMPARE(m_window.price, price);
    // Compares the whole list, so a second message or an unexpected one fails as well as a missing
    // one.
    QCOMPARE(m_window.messages, message.isEmpty() ? QStringList() : QStringList{message});
    // The focus goes back to the barcode field unless a product was found.
    QCOMPARE(m_window.focusOnBarcode, !message.isEmpty());
    // Holds for each data row, found or not: a lookup gives its connection back before it returns.
    QVERIFY(!m_components->IBDatabase1.Connected());
    QCOMPARE(m_window.barcode, barcode);
}

// The price changes from 15.9 to 16.5 through another connection between two scans of the same
// barcode. The second scan must show 16,5, so neither the row nor the snapshot of the first lookup
// may be reused.
void TestScanCycle::lookupRepeatsWithAFreshConnection()
{
    scan(QStringLiteral("7891000100103"));
    QCOMPARE(m_window.code, QStringLiteral("101"));
    m_db->run(QStringLiteral("update produtos set PRD_VENDA = 16.5 where PRD_CODIGO = 101; commit;"));
    scan(QStringLiteral("7891000100103"));
    QCOMPARE(m_window.price, QStringLiteral("16,5"));
    QVERIFY(m_window.messages.isEmpty());
    QVERIFY(!m_components->IBDatabase1.Connected());
}

// Each row describes a retail database by its column types. The values are pasted into the INSERT
// as SQL, the code, description and price are what the window shows, and stored is the number
// expected in GON_PRECO.
void TestScanCycle::retailColumnTypes_data()
{
    QTest::addColumn<int>("dialect");
    QTest::addColumn<QString>("codeType");
    QTest::addColumn<QString>("descriptionType");
    QTest::addColumn<QString>("priceType");
    QTest::addColumn<QString>("values");   // code, description, price as SQL
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("price");
    QTest::addColumn<double>("stored");

    // The dash and the curly quotes exist in Windows-1252 but not in Latin-1, so a description
    // converted through Latin-1 would lose them.
    QTest::newRow("text BLOB description")
        << 3 << "INTEGER" << "BLOB SUB_TYPE TEXT CHARACTER SET UTF8" << "NUMERIC(9,2)"
        << "101, 'Pão de Queijo 1kg – “caseiro”', 12.5" << "101" << "Pão de Queijo 1kg – “caseiro”" << "12,5" << 12.5;
    // As a double, 2.675 lies slightly below the half cent, so rounding the binary value to two
    // decimals would give 2.67. The expected 2.68 needs rounding on the decimal digits.
    QTest::newRow("half cent rounds up") << 3 << "INTEGER" << "VARCHAR(60)" << "NUMERIC(9,3)"
                                         << "102, 'Bala de Goma', 2.675" << "102" << "Bala de Goma" << "2,68" << 2.68;
    QTest::newRow("half cent, 1.005") << 3 << "INTEGER" << "VARCHAR(60)" << "NUMERIC(9,3)"
                                      << "103, 'Chiclete', 1.005" << "103" << "Chiclete" << "1,01" << 1.01;
    // Here the column itself holds the binary value just under 2.675. It must still round to 2,68,
    // as the same price in a NUMERIC column does.
    QTest::newRow("half cent in a double") << 3 << "INTEGER" << "VARCHAR(60)" << "DOUBLE PRECISION"
                                           << "104, 'Pirulito', 2.675" << "104" << "Pirulito" << "2,68" << 2.68;
    // Dialect 1 keeps a NUMERIC of this precision as a double. The code must still appear in plain
    // digits as 100000, not in a form such as 1e+05.
    QTest::newRow("dialect 1 NUMERIC(15,0) code") << 1 << "NUMERIC(15,0)" << "VARCHAR(60)" << "NUMERIC(15,2)"
                                                 << "100000, 'Farinha', 4.5" << "100000" << "Farinha" << "4,5" << 4.5;
    // The column has two decimals, but the code must read 123 and not 123.00, because this text is
    // what is shown, logged and compared below.
    QTest::newRow("scaled NUMERIC code") << 3 << "NUMERIC(15,2)" << "VARCHAR(60)" << "NUMERIC(9,2)"
                                         << "123, 'Canjica', 5.5" << "123" << "Canjica" << "5,5" << 5.5;
    QTest::newRow("double precision code") << 3 << "DOUBLE PRECISION" << "VARCHAR(60)" << "NUMERIC(9,2)"
                                           << "2500000, 'Fubá', 3.2" << "2500000" << "Fubá" << "3,2" << 3.2;
    // Bytes of a column of character set NONE pass unchanged; 0x81 is no
    // Windows-1252 character but must not fail the lookup.
    QTest::newRow("undefined byte in a NONE description")
        << 3 << "INTEGER" << "VARCHAR(20) CHARACTER SET NONE" << "NUMERIC(9,2)"
        << "105, cast(x'43616681E9' as varchar(20) character set none), 7" << "105" << "Caf\u0081é" << "7" << 7.0;

    // Servers before version 4 know neither DECFLOAT nor a NUMERIC of 38 digits and would refuse
    // the CREATE TABLE, so the rows below are added from version 4 on.
    if (TestServer::majorVersion() < 4)
        return;
    // Firebird 4's own types, which a 3.0 client receives in their legacy forms.
    QTest::newRow("INT128 code") << 3 << "NUMERIC(38,0)" << "VARCHAR(60)" << "NUMERIC(9,2)"
                                 << "4000000, 'Polvilho', 6.1" << "4000000" << "Polvilho" << "6,1" << 6.1;
    QTest::newRow("DECFLOAT price, half cent") << 3 << "INTEGER" << "VARCHAR(60)" << "DECFLOAT(16)"
                                               << "106, 'Goiabada', 2.675" << "106" << "Goiabada" << "2,68" << 2.68;
    QTest::newRow("wide NUMERIC price, half cent") << 3 << "INTEGER" << "VARCHAR(60)" << "NUMERIC(38,3)"
                                                   << "107, 'Rapadura', 1.005" << "107" << "Rapadura" << "1,01" << 1.01;
}

// Runs a whole cycle for each set of column types: build the tables, look the product up, add it,
// then read the stored row back through a connection of its own.
void TestScanCycle::retailColumnTypes()
{
    QFETCH(int, dialect);
    QFETCH(QString, codeType);
    QFETCH(QString, descriptionType);
    QFETCH(QString, priceType);
    QFETCH(QString, values);
    QFETCH(QString, code);
    QFETCH(QString, description);
    QFETCH(QString, price);
    QFETCH(double, stored);
    TestDatabase db(QString{}, TestDatabase::Engine::Server, dialect);
    // All placeholders are filled by one call, so a percent sign inside the inserted values is not
    // taken for another placeholder. The tables are committed before rows go in, and the barcode
    // row takes its code from produtos, so both tables hold the same value.
    db.run(QStringLiteral("CREATE TABLE produtos (PRD_CODIGO %1 NOT NULL, PRD_DESCRICAO %2, PRD_VENDA %3);\n"
                          "CREATE TABLE barras (brr_barra VARCHAR(20) NOT NULL, PRD_CODIGO %1 NOT NULL);\n"
                          "%5;\n"
                          "COMMIT;\nINSERT INTO produtos VALUES (%4);\n"
                          "INSERT INTO barras SELECT '7891000100103', PRD_CODIGO FROM produtos;\nCOMMIT;\n")
               .arg(codeType, descriptionType, priceType, values, kCreateGondolasTable));
    // From here on the components connect to this database. Declared after it, the scope also ends
    // before the database does.
    TestSettingsScope settings(db);

    scan(QStringLiteral("7891000100103"));
    QVERIFY2(m_window.messages.isEmpty(), qPrintable(m_window.messages.join('|')));
    QCOMPARE(m_window.code, code);
    QCOMPARE(m_window.description, description);
    QCOMPARE(m_window.price, price);

    addToShelfList(m_window, *m_components);
    QVERIFY2(m_window.messages.isEmpty(), qPrintable(m_window.messages.join('|')));
    // value(1) yields an empty text when the log is shorter than two lines, so a missing entry
    // fails the comparison instead of stopping the program.
    QCOMPARE(m_window.log.value(1), QStringLiteral("       Código Interno: %1 - Preço:%2").arg(code, price));
    TestConnection check(db);
    TIBQuery row(&check.database, &check.transaction);
    row.SQL.Add(QStringLiteral("select GON_PRDCODIGO, GON_PRECO from GONDOLAS"));
    row.Open();
    row.FetchAll();
    QCOMPARE(row.RecordCount(), 1);
    QCOMPARE(row.Fields(0).AsString(), code);
    // QCOMPARE allows doubles a tiny relative difference, which absorbs binary noise. A price
    // stored unrounded, 2.675 against 2.68, still fails.
    QCOMPARE(row.FieldByName(QStringLiteral("GON_PRECO")).AsFloat(), stored);
}

void TestScanCycle::entryTimeIsTheRealInstant_data()
{
    QTest::addColumn<QString>("columnType");
    QTest::addColumn<QString>("readBack");   // as UTC, or as the wall clock it holds
    QTest::addColumn<bool>("utc");
    QTest::newRow("TIMESTAMP keeps the station's wall clock")
        << "TIMESTAMP" << "cast(DIG_DATAHORA as varchar(40))" << false;
    // The type exists from Firebird 4 on. Its value is converted to UTC before it becomes text, so
    // the zone of the session that reads it back plays no part.
    if (TestServer::majorVersion() >= 4)
        QTest::newRow("TIMESTAMP WITH TIME ZONE holds the instant")
            << "TIMESTAMP WITH TIME ZONE" << "cast(DIG_DATAHORA at time zone 'UTC' as varchar(60))" << true;
}

// Brackets the addition between two clock readings and checks that the stored time falls between
// them, taken as wall clock or as UTC according to the column.
void TestScanCycle::entryTimeIsTheRealInstant()
{
    QFETCH(QString, columnType);
    QFETCH(QString, readBack);
    QFETCH(bool, utc);
    // A station in São Paulo; the Firebird 4 server runs in UTC.
    const QByteArray zoneBefore = qgetenv("TZ");
    qputenv("TZ", "America/Sao_Paulo");
    // The C library keeps the zone it has read; without this call the change to the variable might
    // not reach the local time functions.
    tzset();
    // A failing check returns from the method at once. The guard puts the zone back on that path
    // too, so later tests do not run in São Paulo time.
    auto restoreZone = qScopeGuard([&] {
        zoneBefore.isEmpty() ? qunsetenv("TZ") : qputenv("TZ", zoneBefore);
        tzset();
    });
    TestDatabase db(QStringLiteral("retail.sql"));
    // Replaces the column by one of the type under test. Each step is committed on its own, so the
    // old column is gone before its name is used again.
    db.run(QStringLiteral("alter table GONDOLAS drop DIG_DATAHORA; commit; "
                          "alter table GONDOLAS add DIG_DATAHORA %1; commit;").arg(columnType));
    TestSettingsScope settings(db);
    scan(QStringLiteral("7891000100103"));
    // The stored text is cut to whole seconds below: an entry made at 10:00:00.900 reads back as
    // 10:00:00, earlier than the real moment. The two seconds on either side make room for that.
    const QDateTime before = (utc ? QDateTime::currentDateTimeUtc() : QDateTime::currentDateTime()).addSecs(-2);
    addToShelfList(m_window, *m_components);
    const QDateTime after = (utc ? QDateTime::currentDateTimeUtc() : QDateTime::currentDateTime()).addSecs(2);
    QVERIFY2(m_window.messages.isEmpty(), qPrintable(m_window.messages.join('|')));

    const QString text = db.scalar(QStringLiteral("select %1 from GONDOLAS;").arg(readBack));
    // The first 19 characters are the date and the time to the second; a fraction or zone name
    // after them would not match the format.
    QDateTime stored = QDateTime::fromString(text.left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // Parsing takes the text as local time. This relabels the same digits as UTC without shifting
    // them; otherwise 13:00:00 UTC would count as 13:00:00 in São Paulo, hours away from the two
    // readings.
    if (utc)
        stored.setTimeSpec(Qt::UTC);
    QVERIFY2(stored.isValid(), qPrintable(text));
    QVERIFY2(stored >= before && stored <= after,
             qPrintable(QStringLiteral("%1 not between %2 and %3").arg(text, before.toString(), after.toString())));
}

// The missing product is checked before the price: an unknown barcode leaves the code empty and
// the price 0, and the message is about the product. Code 999 passes that check and is refused for
// its price.
void TestScanCycle::refusedBeforeTheDatabase_data()
{
    QTest::addColumn<QString>("barcode");
    QTest::addColumn<QString>("message");
    QTest::newRow("no product") << "7890000000000" << "Produto não informado.";
    QTest::newRow("price zero") << "7891000300305" << "Preço do item está zerado.";
    QTest::newRow("product row missing") << "7899999999991" << "Preço do item está zerado.";
}

void TestScanCycle::refusedBeforeTheDatabase()
{
    QFETCH(QString, barcode);
    QFETCH(QString, message);
    scan(barcode);
    // An unknown barcode has already left a message and set the focus during the lookup. Both are
    // cleared so that what is compared afterwards comes from the addition alone.
    m_window.messages.clear();
    m_window.focusOnBarcode = false;
    addToShelfList(m_window, *m_components);
    QCOMPARE(m_window.messages, QStringList{message});
    QVERIFY(m_window.focusOnBarcode);
    QVERIFY(m_window.log.isEmpty());
    QCOMPARE(rows(), 0);
}

// Follows one addition to its end: the committed row, the time stamp, the two log lines, the
// emptied entry and the closed connection.
void TestScanCycle::additionWritesTheRowOnceAndLogs()
{
    scan(QStringLiteral("7891000200209"));
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    addToShelfList(m_window, *m_components);
    const QDateTime after = QDateTime::currentDateTime().addSecs(1);

    QVERIFY2(m_window.messages.isEmpty(), qPrintable(m_window.messages.join('|')));
    // Read back through another connection: the row is committed.
    QCOMPARE(m_db->scalar(QStringLiteral("select GON_PRDCODIGO || '|' || GON_PRECO || '|' || GON_TIPO || '|' || "
                                         "DIG_USUARIO || '|' || DIG_ESTACAO from GONDOLAS;")),
             QStringLiteral("102|4.000000000000000|N|DIGIADM|SERVIDOR"));
    // The fraction of a second is cut off, so the stamp can read up to a second early; the first
    // clock reading was moved back by one second for this.
    const QDateTime stamp = QDateTime::fromString(
        m_db->scalar(QStringLiteral("select cast(DIG_DATAHORA as varchar(24)) from GONDOLAS;")).left(19),
        QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    QVERIFY2(stamp >= before && stamp <= after, qPrintable(stamp.toString()));

    QCOMPARE(m_window.log, (QStringList{QStringLiteral("Item adicionado: 7891000200209 - Maçã Gala kg"),
                                        QStringLiteral("       Código Interno: 102 - Preço:4")}));
    QCOMPARE(m_window.code, QString());
    QCOMPARE(m_window.description, QString());
    QCOMPARE(m_window.price, QStringLiteral("0"));
    QVERIFY(m_window.focusOnBarcode);
    QVERIFY(!m_components->IBDatabase1.Connected());
}

// The product is put on the list beforehand by another connection. Unlike after an error, the
// entry is cleared here, since confirming it again could not succeed.
void TestScanCycle::productAlreadyListed()
{
    m_db->run(QStringLiteral("insert into GONDOLAS (GON_PRDCODIGO, GON_PRECO) values (101, 15.9); commit;"));
    scan(QStringLiteral("7891000100103"));
    addToShelfList(m_window, *m_components);
    QCOMPARE(m_window.messages, QStringList{QStringLiteral("Produto já está na lista para emitir etiqueta.")});
    QCOMPARE(rows(), 1);
    QVERIFY(m_window.log.isEmpty());
    QCOMPARE(m_window.code, QString());
    QCOMPARE(m_window.price, QStringLiteral("0"));
    QVERIFY(m_window.focusOnBarcode);
    QVERIFY(!m_components->IBDatabase1.Connected());
}

// The server goes away between the lookup and the confirmation, so the addition has to connect
// anew and fails. The second confirmation uses the same components without another scan.
void TestScanCycle::serverDownAtConfirmThenBack()
{
    scan(QStringLiteral("7891000400401"));
    QCOMPARE(m_window.code, QStringLiteral("104"));
    TestServer::kill();
    addToShelfList(m_window, *m_components);
    // Started again before the first check, because a failing check returns at once and would
    // leave the following tests without a server.
    TestServer::start();
    QCOMPARE(m_window.messages.size(), 1);
    QVERIFY2(m_window.messages.first().startsWith(QStringLiteral("Erro :")), qPrintable(m_window.messages.first()));
    QVERIFY(m_window.focusOnBarcode);
    // The entry is kept, so the operator can confirm again.
    QCOMPARE(m_window.code, QStringLiteral("104"));
    QCOMPARE(m_window.description, QStringLiteral("Café Torrado 500g"));
    QCOMPARE(m_window.price, QStringLiteral("21,5"));
    QVERIFY(m_window.log.isEmpty());
    QCOMPARE(rows(), 0);

    m_window.messages.clear();
    addToShelfList(m_window, *m_components);
    QVERIFY2(m_window.messages.isEmpty(), qPrintable(m_window.messages.join('|')));
    // Exactly one row and two log lines: the failed attempt has left nothing behind that the
    // second one would write as well.
    QCOMPARE(rows(QStringLiteral("GON_PRDCODIGO = 104")), 1);
    QCOMPARE(m_window.log.size(), 2);
}

void TestScanCycle::serverRuleRefusesTheRow()
{
    // SET TERM makes ^ the end of a statement for a while; otherwise the first semicolon inside
    // the trigger body would cut the CREATE TRIGGER short. The trigger refuses product 101 and
    // lets others through.
    m_db->run(QStringLiteral(
        "CREATE EXCEPTION EX_SEM_ETIQUETA 'Produto sem etiqueta de gôndola: fora de linha';\n"
        "SET TERM ^ ;\n"
        "CREATE TRIGGER TG_GONDOLAS_LINHA FOR GONDOLAS BEFORE INSERT AS BEGIN\n"
        "  IF (NEW.GON_PRDCODIGO = 101) THEN EXCEPTION EX_SEM_ETIQUETA;\nEND^\n"
        "SET TERM ; ^\nCOMMIT;"));
    scan(QStringLiteral("7891000100103"));
    addToShelfList(m_window, *m_components);
    QCOMPARE(m_window.messages.size(), 1);
    const QString message = m_window.messages.first();
    QVERIFY2(message.startsWith(QStringLiteral("Erro :")), qPrintable(message));
    // The operator's message must carry the exception's name, its text with accents intact, and
    // the trigger that raised it, so that whoever looks after the database can find the rule.
    for (const char* part : {"EX_SEM_ETIQUETA", "Produto sem etiqueta de gôndola: fora de linha", "TG_GONDOLAS_LINHA"})
        QVERIFY2(message.contains(QString::fromUtf8(part)), qPrintable(message));
    QVERIFY(m_window.log.isEmpty());
    QCOMPARE(m_window.code, QStringLiteral("101"));
    QCOMPARE(rows(), 0);
    // The dataset's cached row from the failure is dropped on the next try.
    scan(QStringLiteral("7891000400401"));
    addToShelfList(m_window, *m_components);
    QVERIFY2(m_window.messages.isEmpty(), qPrintable(m_window.messages.join('|')));
    QCOMPARE(m_db->scalar(QStringLiteral("select cast(list(GON_PRDCODIGO) as varchar(200)) from GONDOLAS;")), QStringLiteral("104"));
}

// The other station's row is not committed, so the addition cannot see the product as listed and
// goes on to insert it. The unique key then makes the server wait for the other transaction, for
// as long as the lock timeout allows.
void TestScanCycle::rowHeldByAnotherStationIsWaitedForBoundedly()
{
    m_db->run(QStringLiteral("ALTER TABLE GONDOLAS ADD CONSTRAINT UQ_GONDOLAS_PRODUTO UNIQUE (GON_PRDCODIGO); COMMIT;"));
    // Another station has inserted product 101 and not committed yet.
    TestConnection other(*m_db);
    insertShelfRow(other.database, other.transaction, 101);

    scan(QStringLiteral("7891000100103"));
    QElapsedTimer clock;
    clock.start();
    addToShelfList(m_window, *m_components);
    const qint64 waited = clock.elapsed();
    // The lower bound shows that the addition did wait, the upper one that the wait ends. With a
    // kLockSeconds of 10, for instance, anything from 9000 to 14999 milliseconds would pass.
    QVERIFY2(waited >= (kLockSeconds - 1) * 1000 && waited < (kLockSeconds + 5) * 1000,
             qPrintable(QString::number(waited)));
    QCOMPARE(m_window.messages.size(), 1);
    QVERIFY2(m_window.messages.first().startsWith(QStringLiteral("Erro :")), qPrintable(m_window.messages.first()));
    // What happened, in Portuguese, then the server's own message, as it
    // comes: the key the other row holds.
    QVERIFY2(m_window.messages.first().startsWith(QStringLiteral("Erro :O banco recusou a linha porque ela repete uma chave única")),
             qPrintable(m_window.messages.first()));
    QVERIFY2(m_window.messages.first().contains(QStringLiteral("UQ_GONDOLAS_PRODUTO")), qPrintable(m_window.messages.first()));
    QCOMPARE(m_window.code, QStringLiteral("101"));
    QVERIFY(m_window.log.isEmpty());

    // Once the other station gives the row up, Confirmar adds it once.
    other.transaction.Rollback();
    // The entry was kept after the refusal, so confirming is enough and no second scan is needed.
    m_window.messages.clear();
    addToShelfList(m_window, *m_components);
    QVERIFY2(m_window.messages.isEmpty(), qPrintable(m_window.messages.join('|')));
    QCOMPARE(m_window.log.size(), 2);
    QCOMPARE(rows(QStringLiteral("GON_PRDCODIGO = 101")), 1);
}

// An empty stored value means the addition must be refused. Leading zeros are shown as they stand,
// 00123, but reach the integer column as 123.
void TestScanCycle::codeThatIsNotAnInteger_data()
{
    QTest::addColumn<QString>("barcode");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("stored");
    QTest::newRow("letters") << "2000000000015" << "A12" << "";
    QTest::newRow("fraction, which the server would round") << "2000000000022" << "12.5" << "";
    QTest::newRow("leading zeros are a number") << "2000000000039" << "00123" << "123";
}

void TestScanCycle::codeThatIsNotAnInteger()
{
    QFETCH(QString, barcode);
    QFETCH(QString, code);
    QFETCH(QString, stored);
    TestDatabase textCodes(QStringLiteral("retail_text_codes.sql"));
    TestSettingsScope settings(textCodes);
    m_window.scan(barcode);
    lookupProduct(m_window, *m_components);
    QCOMPARE(m_window.code, code);
    addToShelfList(m_window, *m_components);
    // A failed addition leaves its connection for the next one to close.
    m_components->IBDatabase1.Close();
    const QString rowsThere = textCodes.scalar(QStringLiteral("select cast(list(GON_PRDCODIGO) as varchar(200)) from GONDOLAS;"));
    if (stored.isEmpty()) {
        QCOMPARE(m_window.messages.size(), 1);
        // The message opens with the code in quotes, as in 'A12', so the clerk sees which value
        // was rejected. The entry stays in the window.
        QVERIFY2(m_window.messages.first().startsWith(QStringLiteral("Erro :'%1'").arg(code)),
                 qPrintable(m_window.messages.first()));
        QVERIFY(m_window.log.isEmpty());
        QCOMPARE(m_window.code, code);
        // An aggregate over no rows yields NULL, which scalar returns as this text; it means that
        // nothing was written.
        QCOMPARE(rowsThere, QStringLiteral("<null>"));
    } else {
        QVERIFY2(m_window.messages.isEmpty(), qPrintable(m_window.messages.join('|')));
        QCOMPARE(rowsThere, stored);
    }
}

void TestScanCycle::connectionFailures_data()
{
    QTest::addColumn<QString>("password");   // "-": none stored; "": another location
    QTest::addColumn<QString>("location");   // with "": the database's
    QTest::addColumn<QStringList>("expected");   // in this order
    const QString refused = QStringLiteral("O servidor recusou o usuário e a senha guardados para GONDOLA_TEST@");
    const QString how = QStringLiteral("gondola-config set --password-stdin");
    const QString serverSaid = QStringLiteral("Your user name and password are not defined");
    QTest::newRow("wrong password") << "senha-errada" << "" << QStringList{refused, how, serverSaid};
    QTest::newRow("missing database") << "" << TestServer::address() + ":/nao/existe/LOJA.FDB" << QStringList{"I/O error"};
    // Sent as the server's tools send it (UTF-8); the server refuses it as wrong.
    QTest::newRow("stored password outside WIN1252") << "senhał-segredo" << "" << QStringList{refused, serverSaid};
    QTest::newRow("no password stored") << "-" << "" << QStringList{"Não há senha guardada para GONDOLA_TEST@"};
    // A port where no server listens: the host answers, Firebird does not.
    QTest::newRow("server stopped") << "" << "127.0.0.1/1:/dados/LOJA.FDB"
                                    << QStringList{"O servidor do banco de dados não atendeu", "Unable to complete network request"};
}

void TestScanCycle::connectionFailures()
{
    QFETCH(QString, password);
    QFETCH(QString, location);
    QFETCH(QStringList, expected);
    // Declared outside the branches so that the chosen settings last through the scan and the
    // checks below.
    std::unique_ptr<TestSettingsScope> scope;
    if (password == QLatin1String("-")) {
        scope = std::make_unique<TestSettingsScope>(*m_db);
        // The key is taken from the settings loaded after the scope is set up, so the password
        // removed is the one the next connect would look for.
        PasswordStore::remove(ConnectionSettings::load().passwordKey());
    } else if (!password.isEmpty()) {
        scope = std::make_unique<TestSettingsScope>(*m_db, password);
    } else {
        ConnectionSettings settings = ConnectionSettings::load();
        settings.location = location;
        settings.save();
        // Stored after the location has changed, through the same settings object, so the password
        // belongs to the new location. The failure then comes from the connection and not from a
        // missing password.
        settings.storePassword(TestServer::password());
    }
    scan(QStringLiteral("7891000100103"));
    QCOMPARE(m_window.messages.size(), 1);
    const QString message = m_window.messages.first();
    // The first part has to follow the prefix directly: the clerk reads the explanation before the
    // server's own words.
    QVERIFY2(message.startsWith(QStringLiteral("Erro :") + expected.first()), qPrintable(message));
    qsizetype at = 0;
    for (const QString& part : expected) {
        // Each search starts where the previous part was found, so the parts must appear in the
        // listed order. A part not found gives -1 and ends the test before that could serve as a
        // starting point.
        at = message.indexOf(part, at);
        QVERIFY2(at >= 0, qPrintable(part + QStringLiteral(" | ") + message));
    }
    // Not one character of the password is shown.
    for (const char* secret : {"senha-errada", "ł", "segredo"})
        QVERIFY2(!m_window.messages.first().contains(QString::fromUtf8(secret)), qPrintable(m_window.messages.first()));
    QVERIFY(m_window.focusOnBarcode);
    QCOMPARE(m_window.code, QString());
    QCOMPARE(m_window.price, QStringLiteral("0"));
}

// A store's administrator takes the database down for a backup or a sweep:
// the clerk is told so in Portuguese first, and scans again once it is up.
void TestScanCycle::databaseShutDownForMaintenance()
{
#ifdef Q_OS_WIN
    QSKIP("gfix is the Linux server's tool; the Windows suite has none to run");
#endif
    // A check that fails in here returns from the lambda only, so the call that brings the
    // database back online still runs.
    const auto gfix = [&](const QStringList& args) {
        QProcess tool;
        tool.start(QStringLiteral("gfix"), args + QStringList{"-user", TestServer::user(), "-password",
                                                              TestServer::password(), m_db->location()});
        QVERIFY(tool.waitForFinished(30000));
        QVERIFY2(tool.exitCode() == 0, tool.readAllStandardError().constData());
    };
    // A full shutdown admits no connection at all, and a force time of 0 closes the database
    // without waiting for others to leave.
    gfix({"-shut", "full", "-force", "0"});
    scan(QStringLiteral("7891000100103"));
    // Back online before anything is checked, since a failing check would return and leave the
    // database closed for what follows.
    gfix({"-online", "normal"});
    QCOMPARE(m_window.messages.size(), 1);
    QVERIFY2(m_window.messages.first().startsWith(QStringLiteral("Erro :O banco de dados da loja está fechado para manutenção.")),
             qPrintable(m_window.messages.first()));
    QVERIFY2(m_window.messages.first().contains(QStringLiteral("shutdown")), qPrintable(m_window.messages.first()));
    m_window.messages.clear();
    scan(QStringLiteral("7891000100103"));
    QVERIFY2(m_window.messages.isEmpty(), qPrintable(m_window.messages.join('|')));
    QCOMPARE(m_window.code, QStringLiteral("101"));
}

// A clerk's user without a right, and a database set read-only: the clerk
// reads in Portuguese what happened and whom to tell, then the server's text.
void TestScanCycle::rightsAndReadOnlyInPortuguese()
{
#ifdef Q_OS_WIN
    QSKIP("gfix is the Linux server's tool; the Windows suite has none to run");
#endif
    TestDatabase db(QStringLiteral("retail.sql"));
    ConnectionSettings clerk;
    clerk.location = db.location();
    clerk.user = TestServer::clerkUser();
    clerk.save();
    clerk.storePassword(TestServer::clerkPassword());
    scan(QStringLiteral("7891000100103"));
    QCOMPARE(m_window.messages.size(), 1);
    QVERIFY2(m_window.messages.first().startsWith(QStringLiteral("Erro :O usuário do Gôndola não tem permissão para "
                                                                 "isto no banco de dados da loja."))
                 && m_window.messages.first().contains(QStringLiteral("no permission for SELECT access to TABLE")),
             qPrintable(m_window.messages.first()));

    m_window.messages.clear();
    // Moves the settings from the clerk to the test's own user, who may read the tables, so the
    // next scan succeeds and leaves an entry to confirm.
    TestSettingsScope owner(db);
    scan(QStringLiteral("7891000100103"));
    QCOMPARE(m_window.code, QStringLiteral("101"));
    QProcess gfix;
    // Changed between the lookup and the confirmation. The switch needs the database to itself,
    // which works because the lookup has already closed its connection.
    gfix.start(QStringLiteral("gfix"), {"-mode", "read_only", "-user", TestServer::user(), "-password",
                                        TestServer::password(), db.location()});
    QVERIFY(gfix.waitForFinished(30000));
    QVERIFY2(gfix.exitCode() == 0, gfix.readAllStandardError().constData());
    addToShelfList(m_window, *m_components);
    QCOMPARE(m_window.messages.size(), 1);
    QVERIFY2(m_window.messages.first().startsWith(QStringLiteral("Erro :O banco de dados da loja está somente para "
                                                                 "leitura: nada pode ser incluído na lista."))
                 && m_window.messages.first().contains(QStringLiteral("read-only database")),
             qPrintable(m_window.messages.first()));
}

// A UTF8 database whose description holds 中: the clerk is told, in
// Portuguese, why this product cannot be shown; the next product can.
void TestScanCycle::descriptionTheConnectionCannotCarry()
{
    // In a database of character set UTF8 the column can hold a character that the WIN1252
    // connection has no code for; the conversion fails when the row is fetched.
    TestDatabase db(QStringLiteral("retail.sql"), TestDatabase::Engine::Server, 3, QStringLiteral("UTF8"));
    // The _UTF8 prefix names the character set of the bytes, whatever set the script's own
    // connection uses.
    db.run(QStringLiteral("update produtos set PRD_DESCRICAO = 'Chá ' || _UTF8 x'E4B8AD' where PRD_CODIGO = 101; commit;"));
    TestSettingsScope settings(db);
    scan(QStringLiteral("7891000100103"));
    QCOMPARE(m_window.messages.size(), 1);
    QVERIFY2(m_window.messages.first().startsWith(QStringLiteral("Erro :A descrição deste produto tem um caractere que "
                                                                 "a conexão com o banco (WIN1252) não pode levar")),
             qPrintable(m_window.messages.first()));
    QVERIFY2(m_window.messages.first().contains(QStringLiteral("Cannot transliterate")), qPrintable(m_window.messages.first()));
    // The barcode itself was found, but a lookup that fails on the way must not leave half a
    // product in the window.
    QCOMPARE(m_window.code, QString());
    m_window.messages.clear();
    scan(QStringLiteral("7891000400401"));
    QVERIFY2(m_window.messages.isEmpty(), qPrintable(m_window.messages.join('|')));
    QCOMPARE(m_window.code, QStringLiteral("104"));
}

void TestScanCycle::columnsWidenedWhileTheWindowRuns_data()
{
    QTest::addColumn<QString>("alter");
    QTest::addColumn<QString>("barcode");
    QTest::addColumn<QString>("description");
    // A store moving to GTIN-14 widens the barcode with its stations open.
    QTest::newRow("barcode to GTIN-14") << "ALTER TABLE barras ALTER brr_barra TYPE VARCHAR(20)"
                                        << "17891000100100" << "Caixa";
    // The new text has 38 characters: too long for the original 10, well within the widened 60.
    QTest::newRow("longer description") << "ALTER TABLE produtos ALTER PRD_DESCRICAO TYPE VARCHAR(60)"
                                        << "7891000100200" << "Refrigerante de cola em lata de 350 ml";
}

// The columns change while the same components stay in use, so a statement description kept from
// the first scan is out of date: its buffers are too short for the new barcode or the new text.
void TestScanCycle::columnsWidenedWhileTheWindowRuns()
{
    QFETCH(QString, alter);
    QFETCH(QString, barcode);
    QFETCH(QString, description);
    TestDatabase db(QString{});
    db.run(QStringLiteral("CREATE TABLE produtos (PRD_CODIGO INTEGER NOT NULL, PRD_DESCRICAO VARCHAR(10), "
                          "PRD_VENDA NUMERIC(9,2));\n"
                          "CREATE TABLE barras (brr_barra VARCHAR(13) NOT NULL, PRD_CODIGO INTEGER NOT NULL);\n"
                          "COMMIT;\nINSERT INTO produtos VALUES (101, 'Pão', 1.5);\n"
                          "INSERT INTO barras VALUES ('7891000100103', 101);\nCOMMIT;\n"));
    TestSettingsScope settings(db);
    // One lookup: the statement's description is kept from now on.
    scan(QStringLiteral("7891000100103"));
    QCOMPARE(m_window.code, QStringLiteral("101"));

    // arg applies to the second text only, not to the ALTER statement joined in front of it. The
    // change is committed before the new product is inserted.
    db.run(alter + QStringLiteral(";\nCOMMIT;\nINSERT INTO produtos VALUES (102, '%1', 9.9);\n"
                                  "INSERT INTO barras VALUES ('%2', 102);\nCOMMIT;\n").arg(description, barcode));
    // The first turn meets the outdated description; the second shows that what was kept after
    // that turn is right as well.
    for (int again = 0; again < 2; ++again) {
        scan(barcode);
        QVERIFY2(m_window.messages.isEmpty(), qPrintable(m_window.messages.join('|')));
        QCOMPARE(m_window.code, QStringLiteral("102"));
        QCOMPARE(m_window.description, description);
        QCOMPARE(m_window.price, QStringLiteral("9,9"));
    }
    // The product from before the change must still be found with the new description.
    scan(QStringLiteral("7891000100103"));
    QCOMPARE(m_window.code, QStringLiteral("101"));
}

void TestScanCycle::noConnectionWhileAnErrorIsShown_data()
{
    QTest::addColumn<bool>("atConfirm");
    QTest::newRow("lookup") << false;
    QTest::newRow("addition") << true;
}

// A message box can stay open for as long as the operator is away. The test looks at the
// connection from inside the message handler, since a look after the operation would not show what
// was held meanwhile.
void TestScanCycle::noConnectionWhileAnErrorIsShown()
{
    QFETCH(bool, atConfirm);
    // Each operation fails inside the server, with the connection open.
    m_db->run(QStringLiteral(
        "CREATE EXCEPTION EX_FALHA 'falha da loja';\n"
        "SET TERM ^ ;\n"
        "CREATE TRIGGER TG_GONDOLAS_FALHA FOR GONDOLAS BEFORE INSERT AS BEGIN EXCEPTION EX_FALHA; END^\n"
        "SET TERM ; ^\nCOMMIT;"));
    // For the lookup the failure comes from the price: the column turns into text and holds a word
    // that is no number. The trigger above acts on inserts only and cannot make a lookup fail.
    if (!atConfirm)
        m_db->run(QStringLiteral("ALTER TABLE produtos ALTER PRD_VENDA TYPE VARCHAR(30); COMMIT; "
                                 "UPDATE produtos SET PRD_VENDA = 'caro' WHERE PRD_CODIGO = 101; COMMIT;"));
    // What the store's server holds while the box waits for the operator.
    int attachments = -1;
    // Both starting values are ones the final checks reject, so the test also fails when the
    // handler is never called.
    bool connected = true;
    m_window.onMessage = [&] {
        connected = m_components->IBDatabase1.Connected();
        // Asks the server itself, which would also show a connection the component no longer knows
        // of. The query's own connection is left out of the count.
        attachments = m_db->scalar(QStringLiteral("select count(*) from MON$ATTACHMENTS where MON$USER = '%1' "
                                                  "and MON$ATTACHMENT_ID <> CURRENT_CONNECTION;")
                                       .arg(TestServer::user()))
                          .toInt();
    };
    scan(QStringLiteral("7891000100103"));
    if (atConfirm) {
        QCOMPARE(m_window.code, QStringLiteral("101"));
        addToShelfList(m_window, *m_components);
    }
    QCOMPARE(m_window.messages.size(), 1);
    QVERIFY2(m_window.messages.first().startsWith(QStringLiteral("Erro :")), qPrintable(m_window.messages.first()));
    QVERIFY(!connected);
    QCOMPARE(attachments, 0);
    // No transaction may stay open either, as it could keep rows locked for other stations.
    QVERIFY(!m_components->IBTransaction1.InTransaction());
}

void TestScanCycle::passwordIsNotKeptAfterTheConnect()
{
    scan(QStringLiteral("7891000100103"));
    addToShelfList(m_window, *m_components);
    // Two log lines prove that the lookup and the addition both went through, so a password had
    // been in use before the parameters are searched for it.
    QCOMPARE(m_window.log.size(), 2);
    for (const QString& line : m_components->IBDatabase1.Params)
        QVERIFY2(!line.contains(TestServer::password()) && !line.startsWith(QStringLiteral("password")), qPrintable(line));
    // Each connect reads it afresh from the store.
    scan(QStringLiteral("7891000200209"));
    QVERIFY2(m_window.messages.isEmpty(), qPrintable(m_window.messages.join('|')));
    QCOMPARE(m_window.code, QStringLiteral("102"));
}

QTEST_GUILESS_MAIN(TestScanCycle)
#include "tst_scan_cycle.moc"
