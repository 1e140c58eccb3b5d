// SIGTERM (the desktop session ending) and SIGINT (Ctrl+C in a terminal)
// close the window as its close button does, after the Firebird client has
// been loaded and used, and leave that client working.
#include "tests/support/TestDatabase.h"
#include "tests/support/TestServer.h"
#include "tests/support/TestSettingsScope.h"
#include "ui/CloseOnSignal.h"
#include "ui/TsEdit.h"
#include "ui/Unit1.h"

#include <QApplication>
#include <QtTest>

#include <signal.h>
#include <unistd.h>

class RecordingForm : public TForm1 {
public:
    QStringList messages;
    void showMessage(const QString& text) override { messages << text; }
};

class TestSignals : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void closesTheWindow_data();
    void closesTheWindow();
};

void TestSignals::initTestCase()
{
    if (!TestServer::available())
        QFAIL(TestServer::kMissing);
}

void TestSignals::closesTheWindow_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
}

void TestSignals::closesTheWindow()
{
    QFETCH(int, signalNumber);
    TestDatabase db(QStringLiteral("retail.sql"));
    TestSettingsScope settings(db);
    auto lookUp = [](RecordingForm& form) {
        form.show();
        QApplication::setActiveWindow(&form);
        QVERIFY(QTest::qWaitForWindowActive(&form));
        form.sEdit1->setFocus();
        QTest::keyClicks(form.sEdit1, QStringLiteral("7891000100103"));
        QTest::keyClick(form.sEdit1, Qt::Key_Return);
        QVERIFY2(form.messages.isEmpty(), qPrintable(form.messages.join('|')));
        QCOMPARE(form.codeText(), QStringLiteral("101"));
    };
    {
        RecordingForm form;
        closeOnTerminationSignals(form);
        lookUp(form);
        kill(getpid(), signalNumber);
        QTRY_VERIFY(!form.isVisible());
    }
    // The client was not shut down under the program: a window works on.
    RecordingForm next;
    lookUp(next);
}

int main(int argc, char** argv)
{
    // As the program does, before any thread exists.
    holdTerminationSignals();
    QApplication application(argc, argv);
    TestSignals test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_signals.moc"
