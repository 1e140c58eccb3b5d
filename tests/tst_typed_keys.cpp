// A clerk who scans without looking at the screen, typed as real X key
// events (xdotool, through the X server) into the real window: a scan typed
// while the window waits on the server, into a box, or after a click on a
// read-only field is the next scan, never lost. tools/xvfb-run-here runs it,
// with a window manager.
#include "tests/support/ProgramEnd.h"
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
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QLineEdit>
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
    void scanTypedWhileConfirmarWaits();
    void scanTypedIntoABox_data();
    void scanTypedIntoABox();
    void scanAfterAClickOnAReadOnlyField_data();
    void scanAfterAClickOnAReadOnlyField();
    void closedWhileConfirmarWaits();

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

void TestTypedKeys::scanTypedWhileConfirmarWaits()
{
    const std::unique_ptr<TestConnection> other = breadHeldByAnotherStation();

    type({scan(kBread), kEnter});
    QTRY_COMPARE(m_form->codeText(), QStringLiteral("101"));
    QCOMPARE(QApplication::focusWidget(), m_form->sBitBtn1);
    // Had a box shown once the wait ended, Enter would answer it after a
    // while.
    BoxWatch boxes({kEnter}, 500);
    // Enter on Confirmar, then, while it waits, the next scan and its Enter
    // on Confirmar, as the clerk goes on without looking.
    typeLater({kEnter, QStringLiteral("sleep 0.5"), scan(kApple), kEnter, kEnter});
    // The clerk scanned past the box the wait ended in, before it could
    // show: it does not, its text stays in the log, and the held scan runs,
    // the apple looked up and confirmed with its own Enter.
    QTRY_COMPARE_WITH_TIMEOUT(listed(), QStringLiteral("102"), 30000);
    QTRY_COMPARE(m_form->codeText(), QString());
    QTRY_COMPARE(QApplication::focusWidget(), m_form->sEdit1);
    QCOMPARE(m_form->barcodeText(), kApple);
    QVERIFY2(boxes.texts.isEmpty(), qPrintable(boxes.texts.join('|')));
    const QStringList log = m_form->sMemo1->toPlainText().split(QLatin1Char('\n'));
    QCOMPARE(log.size(), 3);
    QVERIFY2(log.at(0).startsWith(QStringLiteral("Erro :")) && log.at(0).endsWith(QStringLiteral(": ") + kBread),
             qPrintable(log.at(0)));
    QCOMPARE(log.mid(1), QStringList({QStringLiteral("Item adicionado: 7891000200209 - Maçã Gala kg"),
                                      QStringLiteral("       Código Interno: 102 - Preço:4")}));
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
    QVERIFY(QProcess::startDetached(QStringLiteral("sh"), {"-c", QStringLiteral("sleep 1 && wmctrl -i -c %1")
                                                                      .arg(m_form->winId())}));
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

QTEST_MAIN(TestTypedKeys)
#include "tst_typed_keys.moc"
