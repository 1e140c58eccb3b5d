// SIGTERM (the desktop session ending) and SIGINT (Ctrl+C in a terminal)
// close the window as its close button does, after the Firebird client has
// been loaded and used, and leave that client working.
#include "tests/support/OpenBox.h"
#include "tests/support/ProgramEndReset.h"
#include "tests/support/QuietProxy.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestServer.h"
#include "tests/support/TestSettingsScope.h"
#include "ui/CloseOnSignal.h"
#include "ui/TsEdit.h"
#include "ui/Unit1.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QtTest>

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

class RecordingForm : public TForm1 {
public:
    QStringList messages;
    void showMessage(const QString& text) override { messages << text; }
    void showFailure(const QString& text) override { showMessage(text); }
};

class TestSignals : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void closesTheWindow_data();
    void closesTheWindow();
    void endsAWaitForTheServer();
    void signalsLetThroughWhereTheyCannotBeWatched();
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
    forgetSessionEnding();
    RecordingForm next;
    lookUp(next);
}

// The server goes quiet under a lookup; the session ends a second into the
// wait. The window closes long before the 15-second bound, with no box.
void TestSignals::endsAWaitForTheServer()
{
    TestDatabase db(QStringLiteral("retail.sql"));
    QuietProxy proxy(TestServer::address());
    proxy.setQuietAfter(0);
    TestSettingsScope settings(db, TestServer::password(), proxy.address() + db.location().mid(TestServer::address().size()));
    QStringList boxes;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (auto* box = openBox()) {
            boxes << box->text();
            box->reject();
        }
    });
    watch.start(20);
    {
        TForm1 form;
        closeOnTerminationSignals(form);
        form.show();
        QApplication::setActiveWindow(&form);
        QVERIFY(QTest::qWaitForWindowActive(&form));
        form.sEdit1->setFocus();
        QTest::keyClicks(form.sEdit1, QStringLiteral("7891000100103"));
        // From another thread: this one is about to wait on the server.
        std::atomic<qint64> signalledAt{0};
        QElapsedTimer clock;
        clock.start();
        std::thread session([&] {
            std::this_thread::sleep_for(std::chrono::seconds(1));
            signalledAt = clock.elapsed();
            kill(getpid(), SIGTERM);
        });
        QTest::keyClick(form.sEdit1, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(!form.isVisible(), 20000);
        const qint64 closedAt = clock.elapsed();
        session.join();
        QVERIFY2(closedAt - signalledAt < 5000, qPrintable(QStringLiteral("closed %1 ms after the signal")
                                                                 .arg(closedAt - signalledAt)));
        QVERIFY2(boxes.isEmpty(), qPrintable(boxes.join('|')));
        // The connection the wait was on is let go of, without waiting either.
        QVERIFY(!form.components().IBDatabase1.Connected());
    }
    forgetSessionEnding();
}

// Without a descriptor left for the signals, they are not held for the
// whole run: the default (ending the program) takes them.
void TestSignals::signalsLetThroughWhereTheyCannotBeWatched()
{
    rlimit limit{};
    QCOMPARE(getrlimit(RLIMIT_NOFILE, &limit), 0);
    // Every descriptor below the lowest free one is in use.
    const int lowestFree = dup(0);
    QVERIFY(lowestFree > 0);
    close(lowestFree);
    rlimit tight = limit;
    tight.rlim_cur = rlim_t(lowestFree);
    QCOMPARE(setrlimit(RLIMIT_NOFILE, &tight), 0);
    {
        QWidget window;
        closeOnTerminationSignals(window);
        QCOMPARE(setrlimit(RLIMIT_NOFILE, &limit), 0);
    }
    sigset_t blocked;
    pthread_sigmask(SIG_BLOCK, nullptr, &blocked);
    const bool termBlocked = sigismember(&blocked, SIGTERM);
    const bool intBlocked = sigismember(&blocked, SIGINT);
    holdTerminationSignals();
    QVERIFY(!termBlocked);
    QVERIFY(!intBlocked);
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
