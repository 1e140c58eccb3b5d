// The whole cycle in the real window, typed as a keyboard-wedge scanner
// types: the digits, Enter; then Enter on Confirmar.
#include "tests/support/OpenBox.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestServer.h"
#include "tests/support/TestSettingsScope.h"
#include "ui/TsBitBtn.h"
#include "ui/TsEdit.h"
#include "ui/TsMemo.h"
#include "ui/Unit1.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QtTest>

// The real handlers; only the message boxes are recorded instead of shown.
class ScannedForm : public TForm1 {
public:
    // Notices and failures share this list, in order, so an empty list means that the form
    // reported nothing of either kind. No box opens, so the handler goes straight on.
    QStringList messages;
    // The cursor while each message came up: the handler was still waiting.
    QList<Qt::CursorShape> cursors;
    void showMessage(const QString& text) override
    {
        messages << text;
        // One entry per message keeps the two lists parallel. The arrow stands for no override
        // cursor, where Qt returns a null pointer. The shape is stored because the cursor object
        // goes when the override is restored.
        cursors << (QApplication::overrideCursor() ? QApplication::overrideCursor()->shape() : Qt::ArrowCursor);
    }
    void showFailure(const QString& text) override { showMessage(text); }
};

// Every test function that opens a form builds its own database, settings and window, so no listed
// product carries over from one test to the next.
class TestScanner : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void scanEnterEnterTwice();
    void unknownBarcodeThenTheRightOne();
    void realBoxDismissedWithEnterThenNextScan();
    void noAttachmentWhileABoxWaits();
    void scanOverAShownProduct_data();
    void scanOverAShownProduct();

private:
    // Each key to whichever control has the focus then, as a keyboard's go.
    void scanInto(const QString& barcode)
    {
        // The focus is looked up again for each character because a key may move it, as when a
        // scan starts on sBitBtn1 and has to end up in the barcode field. A widget must have the
        // focus already, which open sees to.
        for (const QChar c : barcode)
            QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
        // The lookup runs inside this key click, so with ScannedForm callers can check the fields
        // and the focus as soon as scanInto returns.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    }
    // Qt reports a focus widget only for an active window, so this waits for activation and then
    // for the barcode field before any key is sent.
    void open(TForm1& form)
    {
        form.show();
        QApplication::setActiveWindow(&form);
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QTRY_COMPARE(QApplication::focusWidget(), form.sEdit1);
    }
};

void TestScanner::initTestCase()
{
    // A failure in initTestCase makes Qt Test skip the test functions, so a missing server is
    // reported once.
    if (!TestServer::available())
        QFAIL(TestServer::kMissing);
    // The expected prices are written with a decimal comma, as in "15,9", so the locale must be
    // set before a form is created.
    QLocale::setDefault(QLocale(QStringLiteral("pt_BR")));
}

void TestScanner::scanEnterEnterTwice()
{
    // The order matters: the settings are built from the database and the form comes last, so it
    // is destroyed first, while both still exist.
    TestDatabase db(QStringLiteral("retail.sql"));
    TestSettingsScope settings(db);
    ScannedForm form;
    open(form);

    scanInto(QStringLiteral("7891000100103"));
    // The Enter that ends the scan leaves the focus on Confirmar; the next one adds the product,
    // clears the code and returns to the barcode field.
    QCOMPARE(QApplication::focusWidget(), form.sBitBtn1);
    QCOMPARE(form.codeText(), QStringLiteral("101"));
    QCOMPARE(form.descriptionText(), QStringLiteral("Pão Francês kg"));
    QCOMPARE(form.priceText(), QStringLiteral("15,9"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), form.sEdit1);
    QCOMPARE(form.codeText(), QString());

    // The next scan replaces the last barcode.
    scanInto(QStringLiteral("7891000200209"));
    // An exact match proves replacement: had the digits been appended, the field would hold 26 of
    // them.
    QCOMPARE(form.barcodeText(), QStringLiteral("7891000200209"));
    QCOMPARE(form.priceText(), QStringLiteral("4"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);

    QVERIFY2(form.messages.isEmpty(), qPrintable(form.messages.join('|')));
    QCOMPARE(form.sMemo1->toPlainText(),
             QStringLiteral("Item adicionado: 7891000100103 - Pão Francês kg\n"
                            "       Código Interno: 101 - Preço:15,9\n"
                            "Item adicionado: 7891000200209 - Maçã Gala kg\n"
                            "       Código Interno: 102 - Preço:4"));
    // The inner select sorts the rows before list joins them, and the cast turns the resulting
    // blob into text. The prices come from the server with a decimal point, whatever the form's
    // locale.
    QCOMPARE(db.scalar(QStringLiteral("select cast(list(GON_PRDCODIGO || ':' || GON_PRECO, ' ') as varchar(200)) "
                                      "from (select * from GONDOLAS order by GON_PRDCODIGO);")),
             QStringLiteral("101:15.90000000000000 102:4.000000000000000"));
    // The form must have closed its connection by the time the second addition is done.
    QVERIFY(!form.components().IBDatabase1.Connected());
}

void TestScanner::unknownBarcodeThenTheRightOne()
{
    TestDatabase db(QStringLiteral("retail.sql"));
    TestSettingsScope settings(db);
    ScannedForm form;
    open(form);

    scanInto(QStringLiteral("1234"));
    // An unknown barcode gives exactly one message and leaves the focus in the field instead of
    // moving it to Confirmar.
    QCOMPARE(form.messages, QStringList{QStringLiteral("Produto não encontrado")});
    QCOMPARE(QApplication::focusWidget(), form.sEdit1);
    // The wait cursor shows while the handler works and goes when it ends.
    QCOMPARE(form.cursors, QList<Qt::CursorShape>{Qt::WaitCursor});
    QVERIFY(QApplication::overrideCursor() == nullptr);
    // Back in the barcode field the next scan replaces the unknown one.
    scanInto(QStringLiteral("78910005"));
    QCOMPARE(form.codeText(), QStringLiteral("105"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // Still one message: neither the second lookup nor its confirmation added another.
    QCOMPARE(form.messages.size(), 1);
    QCOMPARE(db.scalar(QStringLiteral("select count(*) from GONDOLAS where GON_PRDCODIGO = 105;")), QStringLiteral("1"));
}

void TestScanner::realBoxDismissedWithEnterThenNextScan()
{
    TestDatabase db(QStringLiteral("retail.sql"));
    TestSettingsScope settings(db);
    // The plain form is used because this test needs the real modal box, which ScannedForm would
    // replace.
    TForm1 form;
    open(form);
    // The operator answers the box with Enter, as the next key of a scan would.
    QString boxText;
    QTimer dismiss;
    // The box runs its own event loop inside the key click that opened it, so the test body is
    // stuck until it closes. The timer fires within that loop and answers it; ticks with no box
    // open do nothing.
    QObject::connect(&dismiss, &QTimer::timeout, [&] {
        if (auto* box = openBox()) {
            // The text is copied before the Enter, since the box may be gone afterwards.
            boxText = box->text();
            QTest::keyClick(box, Qt::Key_Return);
        }
    });
    dismiss.start(20);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("1234"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(boxText, QStringLiteral("Produto não encontrado"));
    // The focus comes back through window events after the box closes, so it is waited for before
    // the next scan is typed.
    QTRY_COMPARE(QApplication::focusWidget(), form.sEdit1);

    scanInto(QStringLiteral("7891000400401"));
    QCOMPARE(form.codeText(), QStringLiteral("104"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(db.scalar(QStringLiteral("select count(*) from GONDOLAS where GON_PRDCODIGO = 104;")), QStringLiteral("1"));
}

void TestScanner::noAttachmentWhileABoxWaits()
{
    TestDatabase db(QStringLiteral("retail.sql"));
    // Product 101 is listed beforehand so that confirming it brings up the second box. The commit
    // makes the row visible to the form's own connection.
    db.run(QStringLiteral("insert into GONDOLAS (GON_PRDCODIGO, GON_PRECO) values (101, 15.9); commit;"));
    TestSettingsScope settings(db);
    TForm1 form;
    open(form);
    // While each box is up, what the server sees of the program.
    QStringList seen;
    QTimer dismiss;
    QObject::connect(&dismiss, &QTimer::timeout, [&] {
        if (auto* box = openBox()) {
            // The timer rests during the query and the key press, so that a tick handled meanwhile
            // cannot record the same box twice. It starts again for the next box.
            dismiss.stop();
            // The count leaves out system attachments and the one asking, so 0 means that the form
            // holds no connection while its box waits.
            const QString attachments = db.scalar(QStringLiteral(
                "select count(*) from MON$ATTACHMENTS where MON$SYSTEM_FLAG = 0 "
                "and MON$ATTACHMENT_ID <> CURRENT_CONNECTION;"));
            seen << box->text() + QStringLiteral(": ") + attachments;
            QTest::keyClick(box, Qt::Key_Return);
            dismiss.start(20);
        }
    });
    dismiss.start(20);
    scanInto(QStringLiteral("1234"));
    QTRY_COMPARE(QApplication::focusWidget(), form.sEdit1);
    scanInto(QStringLiteral("7891000100103"));
    // The lookup of 101 succeeds even though it is listed; it is this Enter on Confirmar that
    // meets the duplicate and opens the second box.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTRY_COMPARE(QApplication::focusWidget(), form.sEdit1);
    QCOMPARE(seen, (QStringList{QStringLiteral("Produto não encontrado: 0"),
                                QStringLiteral("Produto já está na lista para emitir etiqueta.: 0")}));
}

void TestScanner::scanOverAShownProduct_data()
{
    QTest::addColumn<bool>("strayEnterFirst");
    QTest::newRow("next scan while Confirmar waits") << false;
    // After an addition a stray Enter looks the last barcode up again.
    QTest::newRow("after a stray Enter") << true;
}

// Both rows reach the same state, a product shown and Confirmar focused, by different routes; the
// second scan must then behave alike.
void TestScanner::scanOverAShownProduct()
{
    QFETCH(bool, strayEnterFirst);
    TestDatabase db(QStringLiteral("retail.sql"));
    TestSettingsScope settings(db);
    ScannedForm form;
    open(form);
    // The list as the server has it, sorted by code and joined with commas. list over no rows
    // gives null, which coalesce turns into an empty string.
    const auto listed = [&] {
        return db.scalar(QStringLiteral("select coalesce(cast(list(GON_PRDCODIGO) as varchar(200)), '') from "
                                        "(select * from GONDOLAS order by GON_PRDCODIGO);"));
    };
    if (strayEnterFirst) {
        scanInto(QStringLiteral("7891000400401"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(listed(), QStringLiteral("104"));
        // The Enter before this one added 104 and returned to the barcode field, which still holds
        // the barcode, so this one looks it up again without adding it.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(form.codeText(), QStringLiteral("104"));
    } else {
        scanInto(QStringLiteral("7891000100103"));
        QCOMPARE(form.codeText(), QStringLiteral("101"));
    }
    QCOMPARE(QApplication::focusWidget(), form.sBitBtn1);

    // The next scan, typed while Confirmar has the focus, is looked up and
    // waits on Confirmar in its turn; the product shown is not added.
    scanInto(QStringLiteral("7891000200209"));
    QCOMPARE(form.barcodeText(), QStringLiteral("7891000200209"));
    QCOMPARE(form.codeText(), QStringLiteral("102"));
    QCOMPARE(QApplication::focusWidget(), form.sBitBtn1);
    // The list is unchanged after the scan, so its closing Enter ran a lookup and did not press
    // Confirmar for the product shown before.
    QCOMPARE(listed(), QString(strayEnterFirst ? "104" : ""));
    QVERIFY2(form.messages.isEmpty(), qPrintable(form.messages.join('|')));
    // A bare Enter still confirms it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // In the stray Enter row 104 was added first, but the query sorts by code, hence "102,104".
    QCOMPARE(listed(), QString(strayEnterFirst ? "102,104" : "102"));
    QCOMPARE(QApplication::focusWidget(), form.sEdit1);
}

QTEST_MAIN(TestScanner)
#include "tst_scanner.moc"
