// A clerk's burst at the scanner's own speed, typed as real X key events
// into the real window: each scan's digits at 2 ms a key and the scanner's
// closing key, the clerk's Enter on Confirmar, and the next product at
// once, with boxes among them (a row another station holds or adds). Whatever the burst meets, every known product ends on
// the list once, the log holds the additions in scan order, no two scans'
// digits run together in the barcode field, and no box is left open.
// tools/xvfb-run-here runs it, with a window manager.
#include "tests/support/RealKeys.h"
#include "tests/support/TestConnection.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestServer.h"
#include "tests/support/TestSettingsScope.h"
#include "ui/TsEdit.h"
#include "ui/TsMemo.h"
#include "ui/Unit1.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QtTest>

#include <algorithm>
#include <chrono>
#include <thread>

using namespace RealKeys;

namespace {

constexpr int kFirstCode = 2001;

QString knownBarcode(int scan) { return QStringLiteral("78920000%1").arg(scan, 5, 10, QLatin1Char('0')); }
const QString kUnknownBarcode = QStringLiteral("7892999999999");

// What another station does to one product of the burst meanwhile.
enum class Other { Nothing, AddsAndCommits, HoldsFiveSeconds };

// The scanner's own speed, no pause between products; or a person's: the
// Enter on Confirmar 100 ms after the scan, the next scan 0.8 s later.
enum class Pace { Scanner, Person };

// Barcodes of other products in a catalogue that lost its barcode index:
// each lookup reads them all (a quarter of a second or so on this kind of
// machine).
constexpr int kUnindexedBarcodes = 1200000;

} // namespace

class TestBursts : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void burstLosesNothing_data();
    void burstLosesNothing();
};

void TestBursts::initTestCase()
{
    if (!TestServer::available())
        QFAIL(TestServer::kMissing);
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        QFAIL("no display: run it through tools/xvfb-run-here");
}

void TestBursts::burstLosesNothing_data()
{
    QTest::addColumn<int>("scans");
    QTest::addColumn<QString>("scannerEnds"); // the key the scanner ends each barcode with
    QTest::addColumn<QString>("confirmKey");  // the clerk's key on Confirmar
    QTest::addColumn<int>("otherAt");         // the scan whose product another station touches
    QTest::addColumn<int>("other");           // what it does (Other)
    QTest::addColumn<int>("unknownAt");       // the scan whose barcode no product has
    QTest::addColumn<int>("pace");            // Pace
    QTest::addColumn<bool>("unindexed");      // barcodes without their index

    const int nothing = int(Other::Nothing);
    const int scanner = int(Pace::Scanner);
    QTest::newRow("ten scans, the fifth unknown") << 10 << "Return" << "Return" << 0 << nothing << 5 << scanner << false;
    QTest::newRow("forty scans, the twentieth unknown")
        << 40 << "Return" << "Return" << 0 << nothing << 20 << scanner << false;
    QTest::newRow("the last scan unknown") << 4 << "Return" << "Return" << 0 << nothing << 4 << scanner << false;
    QTest::newRow("a Tab scanner, the second of five unknown")
        << 5 << "Tab" << "Return" << 0 << nothing << 2 << scanner << false;
    QTest::newRow("another station adds the third of six and commits")
        << 6 << "Return" << "Return" << 3 << int(Other::AddsAndCommits) << 0 << scanner << false;
    QTest::newRow("a person's pace, an unknown barcode first, slow lookups")
        << 3 << "Return" << "Return" << 0 << nothing << 1 << int(Pace::Person) << true;
    QTest::newRow("forty scans, no box") << 40 << "Return" << "Return" << 0 << nothing << 0 << scanner << false;
    QTest::newRow("a Tab scanner") << 5 << "Tab" << "Return" << 0 << nothing << 0 << scanner << false;
    QTest::newRow("KP_Enter confirms") << 5 << "Return" << "KP_Enter" << 0 << nothing << 0 << scanner << false;
    QTest::newRow("a five-second lock in the middle")
        << 10 << "Return" << "Return" << 5 << int(Other::HoldsFiveSeconds) << 0 << scanner << false;
}

void TestBursts::burstLosesNothing()
{
    QFETCH(int, scans);
    QFETCH(QString, scannerEnds);
    QFETCH(QString, confirmKey);
    QFETCH(int, otherAt);
    QFETCH(int, other);
    QFETCH(int, unknownAt);
    QFETCH(int, pace);
    QFETCH(bool, unindexed);

    TestDatabase db(QStringLiteral("retail.sql"));
    QString products = QStringLiteral("create unique index UQ_GONDOLAS_PRD on GONDOLAS (GON_PRDCODIGO);\n");
    if (unindexed)
        products += QStringLiteral("drop index IX_BARRAS_BARRA;\n"
                                   "set term ^;\n"
                                   "execute block as declare i integer = 0; begin\n"
                                   "  while (i < %1) do begin\n"
                                   "    insert into barras values ('1' || lpad(:i, 12, '0'), 101); i = i + 1;\n"
                                   "  end\n"
                                   "end^\n"
                                   "set term ;^\n")
                        .arg(kUnindexedBarcodes);
    QStringList barcodes;
    QStringList expectedCodes;
    QStringList addedHere;
    for (int scan = 1; scan <= scans; ++scan) {
        const int code = kFirstCode + scan - 1;
        if (scan == unknownAt) {
            barcodes << kUnknownBarcode;
            continue;
        }
        barcodes << knownBarcode(scan);
        products += QStringLiteral("insert into produtos values (%1, 'Produto %2', %3.25);\n"
                                   "insert into barras values ('%4', %1);\n")
                        .arg(code)
                        .arg(scan)
                        .arg(scan)
                        .arg(knownBarcode(scan));
        expectedCodes << QString::number(code);
        if (!(scan == otherAt && Other(other) == Other::AddsAndCommits))
            addedHere << knownBarcode(scan);
    }
    db.run(products + QStringLiteral("commit;"));
    TestSettingsScope settings(db);

    // Another station's row for one product of the burst, uncommitted, and
    // what it does with it a moment into the burst.
    std::unique_ptr<TestConnection> station;
    std::thread stationLater;
    if (otherAt > 0) {
        station = std::make_unique<TestConnection>(db);
        station->transaction.Params << QStringLiteral("nowait");
        insertShelfRow(station->database, station->transaction, kFirstCode + otherAt - 1);
    }
    auto joinStation = qScopeGuard([&] {
        if (stationLater.joinable())
            stationLater.join();
    });

    TForm1 form;
    form.show();
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QTRY_COMPARE(QApplication::focusWidget(), form.sEdit1);

    // xdotool's type takes the rest of its line as text: one call a step.
    QStringList steps;
    for (int scan = 1; scan <= scans; ++scan) {
        steps << QStringLiteral("xdotool type --delay 2 ") + barcodes.at(scan - 1);
        if (Pace(pace) == Pace::Scanner) {
            steps << QStringLiteral("xdotool key --delay 2 %1 %2").arg(scannerEnds, confirmKey);
            continue;
        }
        steps << QStringLiteral("xdotool key %1").arg(scannerEnds) << QStringLiteral("sleep 0.1")
              << QStringLiteral("xdotool key %1").arg(confirmKey) << QStringLiteral("sleep 0.8");
    }
    // The next scan closes a box; the clerk answers with Enter one that is
    // left at the end of a burst.
    BoxWatch boxes(Pace(pace) == Pace::Person ? QStringList() : QStringList{kEnter}, 300);
    QVERIFY(QProcess::startDetached(QStringLiteral("sh"), {"-c", steps.join(QStringLiteral(" && "))}));
    if (otherAt > 0) {
        stationLater = std::thread([&station, other] {
            std::this_thread::sleep_for(std::chrono::milliseconds(Other(other) == Other::HoldsFiveSeconds ? 5000 : 1500));
            if (Other(other) == Other::HoldsFiveSeconds)
                station->transaction.Rollback();
            else
                station->transaction.Commit();
        });
    }

    const auto listed = [&db] {
        return db.scalar(QStringLiteral("select coalesce(cast(list(GON_PRDCODIGO) as varchar(2000)), '') from "
                                        "(select * from GONDOLAS order by GON_PRDCODIGO);"));
    };
    // By the clock: each look at the list is a connect of its own.
    QElapsedTimer waiting;
    waiting.start();
    QString onTheList;
    while ((onTheList = listed()) != expectedCodes.join(QLatin1Char(',')) && waiting.elapsed() < 60000)
        QTest::qWait(250);
    // What the window did, to read beside a failure.
    const auto seen = [&] {
        return QStringLiteral("\nlisted: %1\nboxes: %2\nfield: %3\nlog:\n%4")
            .arg(onTheList, boxes.texts.join(QLatin1Char('|')), form.barcodeText(), form.sMemo1->toPlainText());
    };
    QVERIFY2(onTheList == expectedCodes.join(QLatin1Char(',')), qPrintable(seen()));
    QTRY_VERIFY_WITH_TIMEOUT(!openBox(), 10000);
    // Nothing of the burst is left to run.
    QTRY_COMPARE_WITH_TIMEOUT(form.codeText(), QString(), 10000);
    QVERIFY2(form.barcodeText().size() <= 13, qPrintable(form.barcodeText()));

    // The additions in scan order, and the box a scan closed in its place:
    // the clerk scanning on never saw it.
    QStringList expectedLog;
    for (const QString& barcode : barcodes) {
        if (barcode == kUnknownBarcode && unknownAt < scans)
            expectedLog << QStringLiteral("Produto não encontrado: ") + barcode;
        else if (addedHere.contains(barcode))
            expectedLog << barcode;
    }
    QStringList logged;
    static const QRegularExpression addition(QStringLiteral("^Item adicionado: (\\S+) - "));
    const QStringList log = form.sMemo1->toPlainText().split(QLatin1Char('\n'));
    for (const QString& line : log) {
        if (const QRegularExpressionMatch match = addition.match(line); match.hasMatch())
            logged << match.captured(1);
        else if (line.startsWith(QStringLiteral("Produto não encontrado")))
            logged << line;
    }
    QCOMPARE(logged, expectedLog);

    // Each message once for the scan that met it: a box, a line in the log
    // where the next scan closed the box or came before it could show, or
    // both; none for another scan.
    QStringList expectedMessages;
    if (otherAt > 0 && Other(other) == Other::AddsAndCommits)
        expectedMessages << QStringLiteral("Erro :");
    if (unknownAt > 0)
        expectedMessages << QStringLiteral("Produto não encontrado");
    const QStringList messagesLogged = log.filter(QRegularExpression(QStringLiteral("^(Erro :|Produto não)")));
    QVERIFY2(boxes.texts.size() <= expectedMessages.size() && messagesLogged.size() <= expectedMessages.size(),
             qPrintable(seen()));
    for (const QString& expected : expectedMessages) {
        const auto count = [&expected](const QStringList& texts) {
            return std::count_if(texts.begin(), texts.end(), [&](const QString& text) { return text.startsWith(expected); });
        };
        QVERIFY2(std::max(count(boxes.texts), count(messagesLogged)) == 1, qPrintable(expected + seen()));
    }
}

QTEST_MAIN(TestBursts)
#include "tst_bursts.moc"
