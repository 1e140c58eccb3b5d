// What the database layer sends to the server, counted on the wire: the
// rules by which it spares round trips over a slow link, each with the
// same rows as a result.
#include "db/components/TField.h"
#include "db/components/TIBDataSet.h"
#include "db/components/TIBQuery.h"
#include "base/DatabaseError.h"
#include "tests/support/TestConnection.h"
#include "tests/support/TestServer.h"
#include "tests/support/WireCapture.h"

#include <QtTest>

class TestRoundTrips : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void datasetOpenedToInsertSendsNoSelect();
    void retainedCommitThenCloseCostsOnlyTheDetach();
    void statementThatRanBeforeNeedsNoPrepare();
    void selectForOneRowNeedsNoCursor_data();
    void selectForOneRowNeedsNoCursor();
    void changedTableIsDescribedAfresh();
    void keptInsertTheServerRefusesIsForgotten();

private:
    template <class Work>
    int trips(Work&& work)
    {
        // The capture is given only the port, not a connection, so work must hold nothing but the
        // calls under test.
        WireCapture capture(portOf(m_db->location()));
        // A capture that did not start must end the program: a count of 0 from it would pass for a
        // saving, as in datasetOpenedToInsertSendsNoSelect.
        if (!capture.started())
            qFatal("%s", qPrintable(capture.error()));
        work();
        return capture.stopAndCount();
    }
    QString rows() { return m_db->scalar(QStringLiteral("select count(*) from GONDOLAS;")); }
    void insertRow(TestConnection& c, int code) { insertShelfRow(c.database, c.transaction, code); }

    std::unique_ptr<TestDatabase> m_db;
};

void TestRoundTrips::initTestCase()
{
    if (!TestServer::available())
        QFAIL(TestServer::kMissing);
}

void TestRoundTrips::init() { m_db = std::make_unique<TestDatabase>(QStringLiteral("retail.sql")); }
void TestRoundTrips::cleanup() { m_db.reset(); }

void TestRoundTrips::datasetOpenedToInsertSendsNoSelect()
{
    // The seeded row matches the select below, so that RecordCount can tell a select run late from
    // one left out: 1 selected and 1 posted make 2.
    m_db->run(QStringLiteral("insert into GONDOLAS (GON_PRDCODIGO) values (0); commit;"));
    TestConnection c(*m_db);
    c.transaction.StartTransaction();
    TIBDataSet dataSet(&c.database, &c.transaction);
    TIntegerField code(&dataSet, QStringLiteral("GON_PRDCODIGO"));
    dataSet.SelectSQL.Add(QStringLiteral("SELECT * FROM GONDOLAS WHERE GON_PRDCODIGO = 0"));
    dataSet.InsertSQL.Add(QStringLiteral("insert into GONDOLAS (GON_PRDCODIGO) values (:GON_PRDCODIGO)"));
    QCOMPARE(trips([&] {
                 dataSet.Open();
                 dataSet.Insert();
                 code.setAsInteger(5);
                 dataSet.Post();
             }),
             0);
    // Its rows are still there for whoever asks: the one selected, the one posted.
    QCOMPARE(dataSet.RecordCount(), 2);
    // Post has only cached the row; this call sends the insert, and the commit lets rows() see it
    // from outside.
    dataSet.ApplyUpdates();
    c.transaction.Commit();
    QCOMPARE(rows(), QStringLiteral("2"));
}

void TestRoundTrips::retainedCommitThenCloseCostsOnlyTheDetach()
{
    TestConnection c(*m_db);
    insertRow(c, 7);
    QCOMPARE(trips([&] { c.transaction.CommitRetaining(); }), 1);
    // Committed: another connection sees it, and the transaction goes on.
    QCOMPARE(rows(), QStringLiteral("1"));
    QVERIFY(c.transaction.InTransaction());
    // The transaction is still active here, so a commit or rollback sent ahead of the detach would
    // make this 2.
    QCOMPARE(trips([&] { c.database.Close(); }), 1);
    QVERIFY(!c.transaction.InTransaction());

    // More work after a retained commit runs in a transaction of its own.
    c.database.Open();
    insertRow(c, 8);
    c.transaction.CommitRetaining();
    insertRow(c, 9);
    // Row 9 is not committed when Close runs, yet 7, 8 and 9 are expected to make 3: Close has to
    // commit pending work, not drop it.
    c.database.Close();
    QCOMPARE(rows(), QStringLiteral("3"));
}

void TestRoundTrips::statementThatRanBeforeNeedsNoPrepare()
{
    TestConnection c(*m_db);
    c.transaction.StartTransaction();
    QCOMPARE(trips([&] { insertRow(c, 1); }), 2);   // prepare, execute
    c.database.Close();
    // Another connection of the same component: the insert goes in one turn.
    c.database.Open();
    c.transaction.StartTransaction();
    QCOMPARE(trips([&] { insertRow(c, 2); }), 1);
    c.database.Close();
    QCOMPARE(rows(), QStringLiteral("2"));
}

void TestRoundTrips::selectForOneRowNeedsNoCursor_data()
{
    QTest::addColumn<QString>("barcode");
    QTest::addColumn<QStringList>("codes");
    // Trips expected on the second and third connections; the first run costs 2 for each row. With
    // several rows the third run is one cheaper than the second, 2 against 3, as the try for one
    // row is not repeated.
    QTest::addColumn<int>("secondRun");
    QTest::addColumn<int>("thirdRun");
    QTest::newRow("one row") << "78910005" << QStringList{"105"} << 1 << 1;
    QTest::newRow("no row") << "0000" << QStringList{} << 1 << 1;
    // Tried for one row, found several: with a cursor, then and from then on.
    QTest::newRow("several rows") << "7891000100103" << QStringList{"101", "104"} << 3 << 2;
}

void TestRoundTrips::selectForOneRowNeedsNoCursor()
{
    QFETCH(QString, barcode);
    QFETCH(QStringList, codes);
    QFETCH(int, secondRun);
    QFETCH(int, thirdRun);
    // Gives this barcode a second product, so it finds 101 and 104; the order by in the query
    // makes 101 the first.
    m_db->run(QStringLiteral("insert into barras values ('7891000100103', 104); commit;"));
    TestConnection c(*m_db);
    TIBQuery query(&c.database, &c.transaction);
    query.SQL.Add(QStringLiteral("select PRD_CODIGO from barras where brr_barra = :B order by PRD_CODIGO"));
    const auto run = [&] {
        query.Close();
        query.ParamByName(QStringLiteral("B")).setAsString(barcode);
        query.Open();
        // Fetching to the end inside the counted work makes extra fetches show up in the count and
        // lets RecordCount cover the whole result.
        query.FetchAll();
    };
    c.transaction.StartTransaction();
    QCOMPARE(trips(run), 2);   // prepare, open and fetch
    QCOMPARE(query.RecordCount(), int(codes.size()));
    for (int turn = 0; turn < 2; ++turn) {
        c.database.Close();
        c.database.Open();
        c.transaction.StartTransaction();
        QCOMPARE(trips(run), turn == 0 ? secondRun : thirdRun);
        QCOMPARE(query.RecordCount(), int(codes.size()));
        if (!codes.isEmpty())
            QCOMPARE(query.Fields(0).AsString(), codes.first());
    }
}

void TestRoundTrips::changedTableIsDescribedAfresh()
{
    TestConnection c(*m_db);
    TIBQuery query(&c.database, &c.transaction);
    query.SQL.Add(QStringLiteral("select PRD_DESCRICAO from produtos where PRD_CODIGO = 101"));
    query.Open();
    QCOMPARE(query.Fields(0).AsString(), QStringLiteral("Pão Francês kg"));
    c.database.Close();
    // The retail system widens the column and writes a longer text.
    m_db->run(QStringLiteral("alter table produtos alter PRD_DESCRICAO type varchar(120); commit; "
                             "update produtos set PRD_DESCRICAO = 'Pão Francês kg, da padaria da loja, "
                             "assado três vezes ao dia, pesado na hora' where PRD_CODIGO = 101; commit;"));
    // The new text has 76 characters, so a row buffer still sized for the narrower column could
    // not be relied on to hold it. The reopened query has to take the column's new length from the
    // server.
    c.database.Open();
    query.Close();
    query.Open();
    QCOMPARE(query.Fields(0).AsString(),
             QStringLiteral("Pão Francês kg, da padaria da loja, assado três vezes ao dia, pesado na hora"));
    c.database.Close();
}

void TestRoundTrips::keptInsertTheServerRefusesIsForgotten()
{
    TestConnection c(*m_db);
    c.transaction.StartTransaction();
    insertRow(c, 1);
    c.database.Close();
    // The retail system adds a rule the kept insert knows nothing of.
    m_db->run(QStringLiteral("alter table GONDOLAS add constraint CK_GONDOLAS_DOIS check (GON_PRDCODIGO <> 2); commit;"));
    c.database.Open();
    c.transaction.StartTransaction();
    // Sent with its values, refused by the server: not sent again, which
    // might write it twice.
    QCOMPARE(trips([&] { QVERIFY_THROWS_EXCEPTION(DatabaseError, insertRow(c, 2)); }), 1);
    // Forgotten with the refusal: the next insert is prepared afresh.
    QCOMPARE(trips([&] { insertRow(c, 3); }), 2);
    c.database.Close();
    QCOMPARE(m_db->scalar(QStringLiteral("select list(GON_PRDCODIGO) from GONDOLAS;")), QStringLiteral("1,3"));
}

QTEST_GUILESS_MAIN(TestRoundTrips)
#include "tst_round_trips.moc"
