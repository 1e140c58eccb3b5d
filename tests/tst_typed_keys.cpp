// A clerk who scans without looking at the screen, typed as real X key
// events (xdotool, through the X server) into the real window: a scan typed
// while the window waits on the server, into a box, or after a click on a
// read-only field or the log area is the next scan, never lost; a box
// behaves as a box. tools/xvfb-run-here runs it, with a window manager; on
// the Windows build the same under Wine.
#include "tests/support/LinuxShell.h"
#include "tests/support/ProgramEndReset.h"
#include "tests/support/RealKeys.h"
#include "tests/support/TestConnection.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestServer.h"
#include "tests/support/TestSettingsScope.h"
#include "ui/CloseOnSignal.h"
#include "ui/TsBitBtn.h"
#include "ui/TsCalcEdit.h"
#include "ui/TsEdit.h"
#include "ui/TsMemo.h"
#include "ui/Unit1.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QLineEdit>
#include <QTextCursor>
#include <QMessageBox>
#include <QProcess>
#include <QToolButton>
#include <QtTest>

using namespace RealKeys;

namespace {

const QString kBread = QStringLiteral("7891000100103");
const QString kApple = QStringLiteral("7891000200209");

} // namespace

class TestTypedKeys : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void failedAdditionIsSeen_data();
    void failedAdditionIsSeen();
    void scanTypedIntoABox_data();
    void scanTypedIntoABox();
    void scanAfterAClickOnAReadOnlyField_data();
    void scanAfterAClickOnAReadOnlyField();
    void closedWhileConfirmarWaits();
    void scanAfterAClickOnTheLogArea();
    void quickClickOnConfirmar();
    void heldScansWaitForTheWindow_data();
    void heldScansWaitForTheWindow();
    void boxKeysAsOnAnyBox_data();
    void boxKeysAsOnAnyBox();

private:
    // Another station holds the bread uncommitted, under a unique key:
    // Confirmar waits for it (3 s here) and then fails.
    std::unique_ptr<TestConnection> breadHeldByAnotherStation()
    {
        m_db->run(QStringLiteral("create unique index UQ_GONDOLAS_PRD on GONDOLAS (GON_PRDCODIGO); commit;"));
        auto other = std::make_unique<TestConnection>(*m_db);
        other->transaction.Params << QStringLiteral("nowait");
        insertShelfRow(other->database, other->transaction, 101);
        m_form->components().IBTransaction1.Params = {QStringLiteral("read_committed"), QStringLiteral("rec_version"),
                                         QStringLiteral("lock_timeout=3")};
        return other;
    }
    QString listed()
    {
        return m_db->scalar(QStringLiteral("select coalesce(cast(list(GON_PRDCODIGO) as varchar(200)), '') from "
                                           "(select * from GONDOLAS order by GON_PRDCODIGO);"));
    }

    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<TestSettingsScope> m_settings;
    std::unique_ptr<TForm1> m_form;
};

void TestTypedKeys::initTestCase()
{
    if (!TestServer::available())
        QFAIL(TestServer::kMissing);
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        QFAIL("no display: run it through tools/xvfb-run-here");
    QLocale::setDefault(QLocale(QStringLiteral("pt_BR")));
}

void TestTypedKeys::init()
{
    m_db = std::make_unique<TestDatabase>(QStringLiteral("retail.sql"));
    m_settings = std::make_unique<TestSettingsScope>(*m_db);
    m_form = std::make_unique<TForm1>();
    m_form->show();
    m_form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
#ifdef Q_OS_WIN
    // Wine's window takes the X server's keys a while after Windows calls
    // it active: a key is typed until one arrives, then taken away again.
    const QString window = xWindowOf(m_form.get());
    QElapsedTimer waited;
    waited.start();
    while (m_form->barcodeText().isEmpty() && waited.elapsed() < 30000) {
        type({QStringLiteral("windowactivate --sync ") + window, QStringLiteral("key 0")});
        if (QTest::qWaitFor([this] { return !m_form->barcodeText().isEmpty(); }, 1000))
            break;
    }
    QVERIFY2(!m_form->barcodeText().isEmpty(), "the window under Wine took no key in 30 s");
    m_form->sEdit1->clear();
#endif
    QTRY_COMPARE(QApplication::focusWidget(), m_form->sEdit1);
}

void TestTypedKeys::cleanup()
{
    // A box a failed case left open goes with the window.
    if (QMessageBox* box = openBox())
        box->reject();
    m_form.reset();
    m_settings.reset();
    m_db.reset();
    forgetSessionEnding();
}

void TestTypedKeys::failedAdditionIsSeen_data()
{
    QTest::addColumn<QStringList>("duringWait");
    QTest::addColumn<QStringList>("intoBox");
    QTest::addColumn<QString>("listedAfter");
    QTest::addColumn<QString>("codeAfter");
    // Enter on Confirmar, then, while it waits, the next scan and its Enter
    // on Confirmar, as the clerk goes on without looking: the box still
    // shows, and the scan runs once it is answered.
    QTest::newRow("next scan typed during the wait")
        << QStringList{kEnter, QStringLiteral("sleep 0.5"), scan(kApple), kEnter, kEnter} << QStringList{kEnter}
        << QStringLiteral("102") << QString();
    // A scan typed into the box does not close it: it waits behind it, and
    // is looked up once the clerk answers it.
    QTest::newRow("next scan typed into the box")
        << QStringList{kEnter} << QStringList{scan(kApple), kEnter, QStringLiteral("sleep 0.5"), kEnter} << QString()
        << QStringLiteral("102");
}

void TestTypedKeys::failedAdditionIsSeen()
{
    QFETCH(QStringList, duringWait);
    QFETCH(QStringList, intoBox);
    QFETCH(QString, listedAfter);
    QFETCH(QString, codeAfter);
    const std::unique_ptr<TestConnection> other = breadHeldByAnotherStation();

    type({scan(kBread), kEnter});
    QTRY_COMPARE(m_form->codeText(), QStringLiteral("101"));
    QCOMPARE(QApplication::focusWidget(), m_form->sBitBtn1);
    BoxWatch boxes(intoBox, 500);
    typeLater(duringWait);
    QTRY_COMPARE_WITH_TIMEOUT(boxes.texts.size(), 1, 30000);
    QVERIFY2(boxes.texts.at(0).startsWith(QStringLiteral("Erro :")), qPrintable(boxes.texts.at(0)));
    QTRY_VERIFY_WITH_TIMEOUT(!openBox(), 20000);
    QTRY_COMPARE_WITH_TIMEOUT(m_form->barcodeText(), kApple, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(listed(), listedAfter, 10000);
    QTRY_COMPARE(m_form->codeText(), codeAfter);
    QTRY_COMPARE(QApplication::focusWidget(), codeAfter.isEmpty() ? static_cast<QWidget*>(m_form->sEdit1)
                                                                   : static_cast<QWidget*>(m_form->sBitBtn1));
    QCOMPARE(boxes.texts.size(), 1);
    // The box was answered, so no line of it: only the apple's own lines.
    const QString log = m_form->sMemo1->toPlainText();
    QVERIFY2(!log.contains(QStringLiteral("Erro")), qPrintable(log));
    QCOMPARE(log, listedAfter.isEmpty() ? QString()
                                        : QStringLiteral("Item adicionado: 7891000200209 - Maçã Gala kg\n"
                                                         "       Código Interno: 102 - Preço:4"));
}

// The clerk closes the window (the title bar's button, through the window
// manager) while Confirmar waits on a row another station holds: the
// window closes once the call returns, with no box of that wait left
// behind it, which would refuse the close.
void TestTypedKeys::closedWhileConfirmarWaits()
{
    const std::unique_ptr<TestConnection> other = breadHeldByAnotherStation();
    type({scan(kBread), kEnter});
    QTRY_COMPARE(m_form->codeText(), QStringLiteral("101"));

    BoxWatch boxes;
    QElapsedTimer clock;
    clock.start();
    typeLater({kEnter});
    LinuxShell::start(QStringLiteral("sleep 1 && wmctrl -i -c ") + xWindowOf(m_form.get()));
    QTRY_VERIFY_WITH_TIMEOUT(!m_form->isVisible(), 15000);
    QVERIFY2(clock.elapsed() < 8000, qPrintable(QString::number(clock.elapsed())));
    QVERIFY2(boxes.texts.isEmpty(), qPrintable(boxes.texts.join('|')));
    QCOMPARE(listed(), QString());
}

void TestTypedKeys::scanTypedIntoABox_data()
{
    QTest::addColumn<QStringList>("answer");
    QTest::addColumn<QString>("barcodeAfter");
    QTest::addColumn<QString>("codeAfter");
    // The next product's digits close "Produto não encontrado" and are
    // looked up; its Enter does what Enter in the barcode field does.
    QTest::newRow("next scan") << QStringList{scan(kBread), kEnter} << kBread << QStringLiteral("101");
    // A bare Enter or Space answers the box as OK, the barcode kept.
    QTest::newRow("Enter") << QStringList{kEnter} << QStringLiteral("1234") << QString();
    QTest::newRow("Space") << QStringList{QStringLiteral("key space")} << QStringLiteral("1234") << QString();
}

void TestTypedKeys::scanTypedIntoABox()
{
    QFETCH(QStringList, answer);
    QFETCH(QString, barcodeAfter);
    QFETCH(QString, codeAfter);
    BoxWatch boxes(answer);
    type({scan(QStringLiteral("1234")), kEnter});
    QTRY_COMPARE(boxes.texts, QStringList{QStringLiteral("Produto não encontrado")});
    QTRY_VERIFY(!openBox());
    QTRY_COMPARE(m_form->barcodeText(), barcodeAfter);
    QTRY_COMPARE(m_form->codeText(), codeAfter);
    // A box the next scan closed stays in the log, for a clerk who did not
    // look; one answered stays nowhere.
    QCOMPARE(m_form->sMemo1->toPlainText(),
             codeAfter.isEmpty() ? QString() : QStringLiteral("Produto não encontrado: 1234"));
    if (codeAfter.isEmpty()) {
        QTRY_COMPARE(QApplication::focusWidget(), m_form->sEdit1);
        return;
    }
    QTRY_COMPARE(QApplication::focusWidget(), m_form->sBitBtn1);
    type({kEnter});
    QTRY_COMPARE(listed(), codeAfter);
    QCOMPARE(boxes.texts, QStringList{QStringLiteral("Produto não encontrado")});
}

void TestTypedKeys::scanAfterAClickOnAReadOnlyField_data()
{
    QTest::addColumn<QString>("field");
    QTest::newRow("price") << QStringLiteral("price");
    QTest::newRow("price's button") << QStringLiteral("button");
    QTest::newRow("description") << QStringLiteral("description");
    QTest::newRow("code") << QStringLiteral("code");
}

void TestTypedKeys::scanAfterAClickOnAReadOnlyField()
{
    QFETCH(QString, field);
    const QWidget* target = field == QLatin1String("price")    ? static_cast<QWidget*>(m_form->sCalcEdit1->editor())
                            : field == QLatin1String("button") ? static_cast<QWidget*>(m_form->sCalcEdit1->calculatorButton())
                            : field == QLatin1String("code")   ? static_cast<QWidget*>(m_form->sEdit3)
                                                               : m_form->sEdit2;
    BoxWatch boxes;
    type({scan(kBread), kEnter});
    QTRY_COMPARE(m_form->codeText(), QStringLiteral("101"));
    type({clickOn(target)});
    // The next scan goes to the barcode field, its Enter looks it up.
    type({scan(kApple), kEnter});
    QTRY_COMPARE(m_form->codeText(), QStringLiteral("102"));
    QCOMPARE(m_form->barcodeText(), kApple);
    QTRY_COMPARE(QApplication::focusWidget(), m_form->sBitBtn1);
    type({kEnter});
    QTRY_COMPARE(listed(), QStringLiteral("102"));
    QVERIFY(!openBox());
    QCOMPARE(boxes.texts, QStringList());
}

// A click inside a logged line, then a scan: it is the next barcode, and
// the line stays as it was; a person's note still goes where it is typed.
void TestTypedKeys::scanAfterAClickOnTheLogArea()
{
    BoxWatch boxes;
    type({scan(kBread), kEnter});
    QTRY_COMPARE(m_form->codeText(), QStringLiteral("101"));
    type({kEnter});
    QTRY_COMPARE(listed(), QStringLiteral("101"));
    TsMemo* log = m_form->sMemo1;
    const QString logged = log->toPlainText();
    const auto clickAt = [log](int position) {
        QTextCursor cursor(log->document());
        cursor.setPosition(position);
        const QPoint at = log->viewport()->mapToGlobal(log->cursorRect(cursor).center());
        return QStringLiteral("mousemove %1 %2 click 1").arg(at.x()).arg(at.y());
    };
    type({clickAt(20)});
    QTRY_COMPARE(QApplication::focusWidget(), log);
    type({scan(kApple), kEnter});
    QTRY_COMPARE_WITH_TIMEOUT(m_form->codeText(), QStringLiteral("102"), 15000);
    QCOMPARE(m_form->barcodeText(), kApple);
    QCOMPARE(log->toPlainText(), logged);
    QTRY_COMPARE(QApplication::focusWidget(), m_form->sBitBtn1);
    type({kEnter});
    QTRY_COMPARE(listed(), QStringLiteral("101,102"));

    const QString beforeNote = log->toPlainText();
    type({clickAt(int(beforeNote.size()))});
    QTRY_COMPARE(QApplication::focusWidget(), log);
    QTRY_COMPARE(log->textCursor().position(), beforeNote.size());
    type({QStringLiteral("type --delay 40 ' faltam 2'")});
    QTRY_COMPARE(log->toPlainText(), beforeNote + QStringLiteral(" faltam 2"));
    QCOMPARE(boxes.texts, QStringList());
}

// A barcode typed by hand, then a click on Confirmar as quick as a mouse
// gives it: the press starts the lookup, the release comes while it waits,
// and the click adds the product that lookup showed.
void TestTypedKeys::quickClickOnConfirmar()
{
    BoxWatch boxes;
    type({QStringLiteral("type --delay 60 ") + kBread});
    QTRY_COMPARE(m_form->barcodeText(), kBread);
    type({clickOn(m_form->sBitBtn1)});
    QTRY_COMPARE_WITH_TIMEOUT(listed(), QStringLiteral("101"), 15000);
    QTRY_COMPARE(m_form->codeText(), QString());
    QTRY_COMPARE(QApplication::focusWidget(), m_form->sEdit1);
    QVERIFY(!m_form->sBitBtn1->isDown());
    QCOMPARE(m_form->sMemo1->toPlainText().count(QStringLiteral("Item adicionado: ") + kBread), 1);
    QCOMPARE(boxes.texts, QStringList());
}

void TestTypedKeys::heldScansWaitForTheWindow_data()
{
    QTest::addColumn<bool>("minimise");
    QTest::addColumn<bool>("duringTheWait");
    // The scan typed while Confirmar waits, and the window away before the
    // wait ends. Linux only: Wine takes the X server's keys only as the
    // thread asks for them, and gives those the window had to whichever
    // window has the focus by then, so a window that went away before they
    // were taken never gets them.
    QTest::newRow("minimised during the wait") << true << true;
    QTest::newRow("another window keeps the focus during the wait") << false << true;
    // The same scan, and the window away while the box of the failure
    // shows, before it is answered.
    QTest::newRow("minimised while the box shows") << true << false;
    QTest::newRow("another window keeps the focus while the box shows") << false << false;
}

// The clerk scans on while Confirmar waits on a row another station holds,
// and the window leaves the screen or the keyboard for 5 s: the box of the
// failed addition waits for the window (or stays with it), and once it is
// answered the scan typed before runs, looked up and confirmed, as if the
// window had stayed.
void TestTypedKeys::heldScansWaitForTheWindow()
{
    QFETCH(bool, minimise);
    QFETCH(bool, duringTheWait);
    QWidget other;
    other.setWindowTitle(QStringLiteral("Outro programa"));
    other.resize(300, 120);
    if (!minimise) {
        other.show();
        QVERIFY(QTest::qWaitForWindowExposed(&other));
        m_form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
    }
    const std::unique_ptr<TestConnection> held = breadHeldByAnotherStation();
    type({scan(kBread), kEnter});
    QTRY_COMPARE(m_form->codeText(), QStringLiteral("101"));
    const QString window = xWindowOf(m_form.get());
    const QString leave = minimise ? QStringLiteral("windowminimize ") + window
                                   : QStringLiteral("windowactivate ") + xWindowOf(&other);
    const QStringList away{leave, QStringLiteral("sleep 5"), QStringLiteral("windowactivate ") + window};
    const QStringList nextScan{scan(kApple), kEnter, kEnter};
    const QStringList answer{QStringLiteral("sleep 0.5"), kEnter};
    BoxWatch boxes(duringTheWait ? answer : away + answer, 500);
    typeLater(QStringList{kEnter, QStringLiteral("sleep 0.2")} + nextScan + (duringTheWait ? away : QStringList{}));
    QTRY_COMPARE_WITH_TIMEOUT(listed(), QStringLiteral("102"), 60000);
    QTRY_COMPARE(m_form->codeText(), QString());
    QTRY_COMPARE(QApplication::focusWidget(), m_form->sEdit1);
    QCOMPARE(boxes.texts.size(), 1);
    QVERIFY2(boxes.texts.at(0).startsWith(QStringLiteral("Erro :")), qPrintable(boxes.texts.at(0)));
}

void TestTypedKeys::boxKeysAsOnAnyBox_data()
{
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<bool>("copied");
    // The window manager's Alt+F4 closes the box, not the program.
    QTest::newRow("Alt+F4") << QStringList{QStringLiteral("key alt+F4")} << false;
    // Ctrl+C copies the box as Windows copies its own, and leaves it open.
    QTest::newRow("Ctrl+C, then Enter")
        << QStringList{QStringLiteral("key ctrl+c"), QStringLiteral("sleep 0.3"), kEnter} << true;
}

void TestTypedKeys::boxKeysAsOnAnyBox()
{
    QFETCH(QStringList, keys);
    QFETCH(bool, copied);
    QGuiApplication::clipboard()->clear();
    BoxWatch boxes(keys);
    type({scan(QStringLiteral("1234")), kEnter});
    QTRY_COMPARE(boxes.texts, QStringList{QStringLiteral("Produto não encontrado")});
    QTRY_VERIFY_WITH_TIMEOUT(!openBox(), 10000);
    // Long enough for a close of the window to have come through.
    QTest::qWait(500);
    QVERIFY(m_form->isVisible());
    QCOMPARE(boxes.texts, QStringList{QStringLiteral("Produto não encontrado")});
    QTRY_COMPARE(QApplication::focusWidget(), m_form->sEdit1);
    QCOMPARE(m_form->sMemo1->toPlainText(), QString());
    const QString clipboard = QGuiApplication::clipboard()->text();
    if (copied)
        QCOMPARE(clipboard, QStringLiteral("---------------------------\nEtiquetas de Gôndola\n"
                                           "---------------------------\nProduto não encontrado\n"
                                           "---------------------------\nOK   \n---------------------------\n"));
    else
        QCOMPARE(clipboard, QString());
    // The window goes on: the next scan is looked up.
    type({scan(kBread), kEnter});
    QTRY_COMPARE(m_form->codeText(), QStringLiteral("101"));
}

QTEST_MAIN(TestTypedKeys)
#include "tst_typed_keys.moc"
