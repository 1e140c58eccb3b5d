// A locked keyring on a real desktop: GNOME's own unlock dialog
// (gcr-prompter) on a private X display. While it asks, the window waits
// for the operator's answer, past the store's 10-second bound; a dismissed
// dialog is reported as a locked keyring; a keyring daemon that dies while
// its dialog shows ends the wait at once, and the next scan works; either
// way the window has the keyboard again afterwards. tools/xvfb-run-here
// runs it, with a window manager. Only processes of this test's own D-Bus
// session are ended, found by their bus names.
#include "tests/support/ProgramEndReset.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestServer.h"
#include "tests/support/TestSettingsScope.h"
#include "ui/CloseOnSignal.h"
#include "ui/TsEdit.h"
#include "ui/Unit1.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <QTimer>
#include <QtTest>

class RecordingForm : public TForm1 {
public:
    QStringList messages;
    void showMessage(const QString& text) override { messages << text; }
    void showFailure(const QString& text) override { showMessage(text); }
};

class TestKeyringPrompt : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void answeredWhileTheWindowWaits_data();
    void answeredWhileTheWindowWaits();
};

namespace {

QString run(const QString& program, const QStringList& args, const QByteArray& input = {})
{
    QProcess process;
    process.start(program, args);
    process.write(input);
    process.closeWriteChannel();
    process.waitForFinished(20000);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// The unlock dialog's window, once it shows.
QString promptWindow()
{
    return run(QStringLiteral("xdotool"), {"search", "--onlyvisible", "--class", "gcr-prompter"}).section('\n', 0, 0);
}

// The process that owns name on this test's own session bus; 0 if none.
qint64 ownerOf(const QString& name)
{
    const QString reply = run(QStringLiteral("dbus-send"),
                              {"--session", "--print-reply", "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                               "org.freedesktop.DBus.GetConnectionUnixProcessID", "string:" + name});
    return reply.section(QLatin1Char(' '), -1).toLongLong();
}

void endOwnerOf(const QString& name)
{
    if (const qint64 pid = ownerOf(name))
        run(QStringLiteral("kill"), {QString::number(pid)});
}

const QString kPrompterName = QStringLiteral("org.gnome.keyring.SystemPrompter");
const QString kKeyringName = QStringLiteral("org.freedesktop.secrets");

enum class Answer { Unlock, Dismiss, KeyringDies, WindowClosed };

} // namespace

void TestKeyringPrompt::initTestCase()
{
    if (!TestServer::available())
        QFAIL(TestServer::kMissing);
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        QFAIL("no display: run it through tools/xvfb-run-here");
    // The keyring starts its dialog through the session bus, which must
    // know the display to start it on.
    run(QStringLiteral("dbus-send"), {"--session", "--type=method_call", "--print-reply", "--dest=org.freedesktop.DBus",
                                      "/org/freedesktop/DBus", "org.freedesktop.DBus.UpdateActivationEnvironment",
                                      "dict:string:string:DISPLAY," + qEnvironmentVariable("DISPLAY")});
}

void TestKeyringPrompt::answeredWhileTheWindowWaits_data()
{
    QTest::addColumn<int>("answer");
    QTest::newRow("the operator unlocks it") << int(Answer::Unlock);
    QTest::newRow("the operator dismisses it") << int(Answer::Dismiss);
    QTest::newRow("the keyring daemon dies while it shows") << int(Answer::KeyringDies);
    // The title bar's close button, through the window manager.
    QTest::newRow("the operator closes the window while it shows") << int(Answer::WindowClosed);
}

void TestKeyringPrompt::answeredWhileTheWindowWaits()
{
    QFETCH(int, answer);
    const bool unlock = Answer(answer) == Answer::Unlock;
    const bool dies = Answer(answer) == Answer::KeyringDies;
    const bool closes = Answer(answer) == Answer::WindowClosed;
    TestDatabase db(QStringLiteral("retail.sql"));
    TestSettingsScope settings(db);
    RecordingForm form;
    form.show();
    QApplication::setActiveWindow(&form);
    QVERIFY(QTest::qWaitForWindowActive(&form));
    run(QStringLiteral("dbus-send"), {"--session", "--print-reply", "--dest=org.freedesktop.secrets",
                                      "/org/freedesktop/secrets", "org.freedesktop.Secret.Service.Lock",
                                      "array:objpath:/org/freedesktop/secrets/collection/login"});
    // A fresh daemon, unlocked: for the next case, and to end a wait on the
    // old one.
    const auto unlockedKeyring = [] {
        run(QStringLiteral("gnome-keyring-daemon"), {"--replace", "--unlock", "--components=secrets"},
            qgetenv("GONDOLA_TEST_KEYRING_PASSWORD"));
    };
    auto unlockAgain = qScopeGuard([&] {
        endOwnerOf(kPrompterName);
        unlockedKeyring();
        forgetSessionEnding();
    });

    // The operator answers the dialog only after the store's 10 seconds,
    // and again, into the dialog showing then, if a busy machine lost the
    // keys. A minute on, whatever happened (no dialog came, or the answer
    // did not end the wait), this test's dialog is closed and its keyring
    // daemon replaced, which ends the window's wait: the test fails
    // instead of hanging.
    QElapsedTimer clock;
    QElapsedTimer sinceAnswer;
    qint64 diedAt = -1;
    bool shown = false;
    QTimer operatorAtTheDesk;
    bool rescued = false;
    QObject::connect(&operatorAtTheDesk, &QTimer::timeout, [&] {
        if (clock.elapsed() > 60000) {
            operatorAtTheDesk.stop();
            rescued = true;
            endOwnerOf(kPrompterName);
            unlockedKeyring();
            return;
        }
        const QString dialog = promptWindow();
        shown = shown || !dialog.isEmpty();
        if (dialog.isEmpty() || diedAt >= 0)
            return;
        if (dies || closes) {
            if (clock.elapsed() >= 2000) {
                if (dies)
                    endOwnerOf(kKeyringName);
                else
                    run(QStringLiteral("wmctrl"), {"-i", "-c", QString::number(form.winId())});
                diedAt = clock.elapsed();
            }
            return;
        }
        if (clock.elapsed() < 12000 || (sinceAnswer.isValid() && sinceAnswer.elapsed() < 3000))
            return;
        sinceAnswer.start();
        // Real key events (XTEST) into the dialog, which takes no others.
        run(QStringLiteral("xdotool"), {"windowactivate", dialog});
        QThread::msleep(500);
        if (unlock) {
            run(QStringLiteral("xdotool"), {"key", "ctrl+a"});
            run(QStringLiteral("xdotool"), {"type", "--delay", "20", qEnvironmentVariable("GONDOLA_TEST_KEYRING_PASSWORD")});
        }
        run(QStringLiteral("xdotool"), {"key", unlock ? "Return" : "Escape"});
    });
    operatorAtTheDesk.start(200);
    clock.start();
    form.sEdit1->setFocus();
    QTest::keyClicks(form.sEdit1, QStringLiteral("7891000100103"));
    QTest::keyClick(form.sEdit1, Qt::Key_Return);
    const qint64 waited = clock.elapsed();
    operatorAtTheDesk.stop();

    QVERIFY2(shown, "the unlock dialog never showed");
    QVERIFY2(!rescued, "the wait did not end within a minute of the dialog showing; it was ended from outside");
    if (unlock) {
        QVERIFY2(waited >= 12000, qPrintable(QString::number(waited)));
        QVERIFY2(form.messages.isEmpty(), qPrintable(form.messages.join('|')));
        QCOMPARE(form.codeText(), QStringLiteral("101"));
    } else if (closes) {
        QVERIFY2(diedAt >= 0, "the window was not closed");
        QVERIFY(!form.isVisible());
        QVERIFY2(waited - diedAt < 5000, qPrintable(QStringLiteral("%1 ms after the close").arg(waited - diedAt)));
        QCOMPARE(form.codeText(), QString());
        // The dialog is the desktop's; the window is gone.
        endOwnerOf(kPrompterName);
        QTRY_VERIFY(promptWindow().isEmpty());
        return;
    } else if (!dies) {
        QVERIFY2(waited >= 12000, qPrintable(QString::number(waited)));
        QCOMPARE(form.messages.size(), 1);
        QVERIFY2(form.messages.first().contains(QStringLiteral("bloqueado")), qPrintable(form.messages.first()));
        QVERIFY2(form.messages.first().contains(QStringLiteral("Desbloqueie")), qPrintable(form.messages.first()));
    } else {
        QVERIFY2(diedAt >= 0, "the keyring daemon was not ended");
        // At once, not at a time-out of 10 seconds.
        QVERIFY2(waited - diedAt < 5000, qPrintable(QStringLiteral("%1 ms after the daemon died").arg(waited - diedAt)));
        QCOMPARE(form.messages.size(), 1);
        QVERIFY2(form.messages.first().contains(QStringLiteral("encerrou enquanto era consultado")),
                 qPrintable(form.messages.first()));
        // The desktop's dialog of the dead daemon is the desktop's to close.
        endOwnerOf(kPrompterName);
        unlockedKeyring();
        QTRY_VERIFY(promptWindow().isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(form.isActiveWindow(), 5000);
        form.messages.clear();
        form.sEdit1->setFocus();
        QTest::keyClicks(form.sEdit1, QStringLiteral("7891000100103"));
        QTest::keyClick(form.sEdit1, Qt::Key_Return);
        QVERIFY2(form.messages.isEmpty(), qPrintable(form.messages.join('|')));
        QCOMPARE(form.codeText(), QStringLiteral("101"));
    }
    // The next scan goes to the window, not to a dialog.
    QTRY_VERIFY(promptWindow().isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(form.isActiveWindow(), 5000);
}

QTEST_MAIN(TestKeyringPrompt)
#include "tst_keyring_prompt.moc"
