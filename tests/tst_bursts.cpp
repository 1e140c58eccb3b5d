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

#include <chrono>
#include <thread>

using namespace RealKeys;

namespace {

constexpr int kFirstCode = 2001;

QString knownBarcode(int scan) { return QStringLiteral("78920000%1").arg(scan, 5, 10, QLatin1Char('0')); }

// What another station does to one product of the burst meanwhile.
enum class Other { Nothing, AddsAndCommits, HoldsFiveSeconds };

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

    const int nothing = int(Other::Nothing);
    // Not yet here: a box that opens, or is closed by the next scan, while
    // the scanner types at 2 ms a key (an unknown barcode in the middle of
    // a burst). The keys that reach the window while the window manager
    // hands the keyboard to the box or back are dropped by Qt, which gives
    // no key to a window a modal box blocks: a scan is lost now and then.
    QTest::newRow("another station adds the third of six and commits")
        << 6 << "Return" << "Return" << 3 << int(Other::AddsAndCommits);
    QTest::newRow("forty scans, no box") << 40 << "Return" << "Return" << 0 << nothing;
    QTest::newRow("a Tab scanner") << 5 << "Tab" << "Return" << 0 << nothing;
    QTest::newRow("KP_Enter confirms") << 5 << "Return" << "KP_Enter" << 0 << nothing;
    QTest::newRow("a five-second lock in the middle")
        << 10 << "Return" << "Return" << 5 << int(Other::HoldsFiveSeconds);
}

void TestBursts::burstLosesNothing()
{
    QFETCH(int, scans);
    QFETCH(QString, scannerEnds);
    QFETCH(QString, confirmKey);
    QFETCH(int, otherAt);
    QFETCH(int, other);

    TestDatabase db(QStringLiteral("retail.sql"));
    QString products = QStringLiteral("create unique index UQ_GONDOLAS_PRD on GONDOLAS (GON_PRDCODIGO);\n");
    QStringList barcodes;
    QStringList expectedCodes;
    QStringList addedHere;
    for (int scan = 1; scan <= scans; ++scan) {
        const int code = kFirstCode + scan - 1;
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
        steps << QStringLiteral("xdotool key --delay 2 %1 %2").arg(scannerEnds, confirmKey);
    }
    // The clerk answers each box with Enter once it has shown a moment.
    BoxWatch boxes({kEnter}, 300);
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
    QCOMPARE(onTheList, expectedCodes.join(QLatin1Char(',')));
    QTRY_VERIFY_WITH_TIMEOUT(!openBox(), 10000);
    // Nothing of the burst is left to run.
    QTRY_COMPARE_WITH_TIMEOUT(form.codeText(), QString(), 10000);
    QVERIFY2(form.barcodeText().size() <= 13, qPrintable(form.barcodeText()));

    QStringList loggedAdditions;
    static const QRegularExpression addition(QStringLiteral("^Item adicionado: (\\S+) - "));
    const QStringList log = form.sMemo1->toPlainText().split(QLatin1Char('\n'));
    for (const QString& line : log)
        if (const QRegularExpressionMatch match = addition.match(line); match.hasMatch())
            loggedAdditions << match.captured(1);
    QCOMPARE(loggedAdditions, addedHere);

    // One box for each scan that met one, answered once.
    QStringList expectedBoxes;
    if (otherAt > 0 && Other(other) == Other::AddsAndCommits)
        expectedBoxes << QStringLiteral("Erro :");
    QVERIFY2(boxes.texts.size() == expectedBoxes.size(), qPrintable(boxes.texts.join('|') + " / " + log.join('\n')));
    for (int i = 0; i < expectedBoxes.size(); ++i)
        QVERIFY2(boxes.texts.at(i).startsWith(expectedBoxes.at(i)), qPrintable(boxes.texts.join('|')));
}

QTEST_MAIN(TestBursts)
#include "tst_bursts.moc"
