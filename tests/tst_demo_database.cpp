// The demo database that tools/demo makes: well formed, and the window
// finds its products.
#include "db/components/TIBQuery.h"
#include "db/settings/ConnectionSettings.h"
#include "shelf/ProductLookup.h"
#include "shelf/ShelfAddition.h"
#include "shelf/ShelfComponents.h"
#include "tests/support/HeadlessEntryWindow.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Needs at least one character, since back() reads the last one; barcodesAreValid checks the
// length before it calls this. For 7891000010013 the weighted sum is 47, and (10 - 7) % 10 gives
// 3, the last digit.
bool checkDigitValid(const QString& barcode)
{
    int sum = 0;
    // Weights run 3, 1, 3 from the digit beside the check digit leftwards, so one loop serves 8,
    // 12 and 13 digits alike.
    for (int i = 1; i < barcode.size(); ++i)
        sum += barcode.at(barcode.size() - 1 - i).digitValue() * (i % 2 == 1 ? 3 : 1);
    // The outer % 10 turns a 10 into 0 when the sum is a multiple of ten.
    return barcode.back().digitValue() == (10 - sum % 10) % 10;
}

} // namespace

// Qt Test runs the slots in the order declared here, and they share one database: the last test
// needs the row that the one before it added, so moving a slot can break another.
class TestDemoDatabase : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void barcodesAreValid();
    void specialCasesArePresent();
    void windowFindsAndAddsAProduct();
    void eachDemoStartsWithAnEmptyList();

private:
    QStringList column(const QString& sql);
    // Declared before m_components so that it is destroyed after it: the folder outlives the
    // components that used the database in it.
    QTemporaryDir m_dir;
    QString m_path;
    std::unique_ptr<ShelfComponents> m_components;
};

void TestDemoDatabase::initTestCase()
{
    m_path = m_dir.filePath(QStringLiteral("demo.fdb"));
    QProcess make;
    make.start(QStringLiteral(GONDOLA_SOURCE_DIR "/tools/make-demo-db"),
               {"--build", GONDOLA_BUILD_DIR, m_path, "--products", "400"});
    // Also false when the tool could not be started at all, not only after two minutes.
    QVERIFY(make.waitForFinished(120000));
    QVERIFY2(make.exitCode() == 0, make.readAllStandardError().constData());
    // Set before save(), so that settings kept under XDG_CONFIG_HOME land in the temporary folder
    // and not in the user's own.
    qputenv("XDG_CONFIG_HOME", m_dir.filePath(QStringLiteral("config")).toUtf8());
    ConnectionSettings settings;
    settings.location = m_path;
    settings.user = QStringLiteral("SYSDBA");
    settings.save();
    m_components = std::make_unique<ShelfComponents>();
}

// Takes a select whose one column is named v, folds its rows into a single text joined by ';' and
// splits that again. Values must hold no ';', and their order is not fixed.
QStringList TestDemoDatabase::column(const QString& sql)
{
    TIBDatabase& db = m_components->IBDatabase1;
    // The window's operations are given the same components, so the connection is closed before
    // its name and parameters are replaced.
    db.Close();
    db.setDatabaseName(m_path);
    db.Params = {QStringLiteral("user_name=SYSDBA"), QStringLiteral("lc_ctype=WIN1252")};
    TIBQuery query(&db, &m_components->IBTransaction1);
    // The cast bounds the joined text: at 13 digits and a separator each, 32000 characters hold
    // about 2285 barcodes.
    query.SQL.Add(QStringLiteral("select cast(list(v, ';') as varchar(32000)) from (%1)").arg(sql));
    db.Open();
    query.Open();
    // Without SkipEmptyParts an empty text would split into one empty value, and the size and
    // isEmpty checks would count a row that is not there.
    const QStringList values = query.Fields(0).AsString().split(QLatin1Char(';'), Qt::SkipEmptyParts);
    query.Close();
    db.Close();
    return values;
}

void TestDemoDatabase::barcodesAreValid()
{
    const QStringList barcodes = column(QStringLiteral("select brr_barra as v from barras"));
    // More barcodes than the 400 products asked for, as some products carry several.
    QVERIFY(barcodes.size() > 400);
    QSet<int> lengths;
    for (const QString& barcode : barcodes) {
        QVERIFY2(barcode.size() == 8 || barcode.size() == 12 || barcode.size() == 13, qPrintable(barcode));
        QVERIFY2(checkDigitValid(barcode), qPrintable(barcode));
        lengths << int(barcode.size());
    }
    // Each of the three lengths must occur, not merely be allowed.
    QCOMPARE(lengths, (QSet<int>{8, 12, 13}));
    QCOMPARE(QSet<QString>(barcodes.begin(), barcodes.end()).size(), barcodes.size());
}

void TestDemoDatabase::specialCasesArePresent()
{
    QCOMPARE(column(QStringLiteral("select PRD_CODIGO as v from produtos where PRD_VENDA = 3.999")).size(), 1);
    QCOMPARE(column(QStringLiteral("select PRD_CODIGO as v from produtos where PRD_VENDA = 0")).size(), 1);
    QCOMPARE(column(QStringLiteral("select b.brr_barra as v from barras b where not exists "
                                   "(select 1 from produtos p where p.PRD_CODIGO = b.PRD_CODIGO)")).size(), 1);
    QVERIFY(!column(QStringLiteral("select PRD_CODIGO as v from barras group by PRD_CODIGO having count(*) > 1")).isEmpty());
    const QStringList accented = column(QStringLiteral(
        "select PRD_DESCRICAO as v from produtos where PRD_DESCRICAO similar to '%[ãçéêóôú]%'"));
    QVERIFY(accented.size() > 50);
    // The unique key (and so the index) that docs/deploying.md recommends.
    QCOMPARE(column(QStringLiteral(
                 "select trim(s.RDB$FIELD_NAME) as v from RDB$RELATION_CONSTRAINTS c join RDB$INDEX_SEGMENTS s "
                 "on s.RDB$INDEX_NAME = c.RDB$INDEX_NAME where c.RDB$RELATION_NAME = 'GONDOLAS' "
                 "and c.RDB$CONSTRAINT_TYPE = 'UNIQUE'")),
             QStringList{"GON_PRDCODIGO"});
}

void TestDemoDatabase::windowFindsAndAddsAProduct()
{
    HeadlessEntryWindow window;
    window.scan(QStringLiteral("7891000010013"));
    lookupProduct(window, *m_components);
    QCOMPARE(window.code, QStringLiteral("1001"));
    QCOMPARE(window.description, QStringLiteral("Pão Francês kg"));
    QCOMPARE(window.priceValue(), 4.0);
    addToShelfList(window, *m_components);
    QVERIFY2(window.messages.isEmpty(), qPrintable(window.messages.join('|')));
    // Compares the whole list, so it also proves that the list was empty before this scan.
    QCOMPARE(column(QStringLiteral("select GON_PRDCODIGO as v from GONDOLAS")), QStringList{"1001"});
}

void TestDemoDatabase::eachDemoStartsWithAnEmptyList()
{
    // What tools/demo runs at every start, after an earlier run added a row.
    QVERIFY(!column(QStringLiteral("select GON_PRDCODIGO as v from GONDOLAS")).isEmpty());
    // Counted before the tool runs, to show afterwards that emptying the list left the barcodes
    // alone.
    const int barcodes = column(QStringLiteral("select brr_barra as v from barras")).size();
    QProcess empty;
    empty.start(QStringLiteral(GONDOLA_SOURCE_DIR "/tools/make-demo-db"), {m_path, "--empty-list"});
    QVERIFY(empty.waitForFinished(60000));
    QVERIFY2(empty.exitCode() == 0, empty.readAllStandardError().constData());
    QCOMPARE(column(QStringLiteral("select GON_PRDCODIGO as v from GONDOLAS")), QStringList{});
    QCOMPARE(column(QStringLiteral("select brr_barra as v from barras")).size(), barcodes);
    // So the first barcode it suggests is added, not "já está na lista".
    HeadlessEntryWindow window;
    window.scan(QStringLiteral("7891000010013"));
    lookupProduct(window, *m_components);
    addToShelfList(window, *m_components);
    QVERIFY2(window.messages.isEmpty(), qPrintable(window.messages.join('|')));
}

QTEST_GUILESS_MAIN(TestDemoDatabase)
#include "tst_demo_database.moc"
