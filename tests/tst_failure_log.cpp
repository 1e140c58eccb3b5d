// Each failure the clerk saw goes to the system's log for support, with the
// operation, the server and the message, and never the password. On Linux
// the suite reads it from a syslog socket of its own: it runs in a mount
// namespace of its own (as root, as tools/test runs it) whose /dev holds the
// machine's devices and that socket as /dev/log, so the machine's log sees
// nothing of it. Under Wine the event log is a stub that keeps nothing: its
// calls must take the line, and the suite reads the window's own lines from
// the failure log's sink.
#include "db/settings/ConnectionSettings.h"
#include "shelf/FailureLog.h"
#include "shelf/ProductLookup.h"
#include "shelf/ShelfComponents.h"
#include "tests/support/HeadlessEntryWindow.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestServer.h"
#include "tests/support/TestSettingsScope.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <deque>

#ifndef Q_OS_WIN
#include <poll.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#endif

namespace {

QString g_isolationError;
const QString kPassword = QStringLiteral("senha-muito-secreta");

#ifndef Q_OS_WIN
int g_logSocket = -1;

// Before any thread exists: /dev as the machine has it, in a folder of the
// test's own bound over it, with room for the socket.
QString isolateDevLog(const QString& folder)
{
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return QStringLiteral("no mount namespace of its own (this test runs as root): %1").arg(strerror(errno));
    for (const char* node : {"null", "zero", "full", "random", "urandom", "tty"}) {
        const QByteArray from = QByteArray("/dev/") + node;
        const QByteArray to = (folder + QLatin1Char('/') + QLatin1String(node)).toLocal8Bit();
        QFile(QString::fromLocal8Bit(to)).open(QIODevice::WriteOnly);
        if (mount(from.constData(), to.constData(), nullptr, MS_BIND, nullptr) != 0)
            return QStringLiteral("cannot keep %1: %2").arg(QString::fromLatin1(from), strerror(errno));
    }
    for (const char* dir : {"pts", "shm"}) {
        const QByteArray from = QByteArray("/dev/") + dir;
        const QByteArray to = (folder + QLatin1Char('/') + QLatin1String(dir)).toLocal8Bit();
        mkdir(to.constData(), 0755);
        if (mount(from.constData(), to.constData(), nullptr, MS_BIND | MS_REC, nullptr) != 0)
            return QStringLiteral("cannot keep %1: %2").arg(QString::fromLatin1(from), strerror(errno));
    }
    // Recursive: the devices bound into the folder come along.
    if (mount(qPrintable(folder), "/dev", nullptr, MS_BIND | MS_REC, nullptr) != 0)
        return QStringLiteral("cannot put a /dev of its own in place: %1").arg(strerror(errno));
    g_logSocket = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, "/dev/log");
    if (g_logSocket < 0 || bind(g_logSocket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        return QStringLiteral("cannot listen on /dev/log: %1").arg(strerror(errno));
    return {};
}

// The next line syslog gave the socket, or "" after 5 seconds.
QString nextLogLine()
{
    pollfd ready{g_logSocket, POLLIN, 0};
    if (poll(&ready, 1, 5000) != 1)
        return {};
    char datagram[4096];
    const ssize_t size = recv(g_logSocket, datagram, sizeof datagram, 0);
    return size > 0 ? QString::fromUtf8(datagram, int(size)) : QString();
}
#else
// The lines the window's operations logged, in order, from the sink.
std::deque<QString> g_logged;

QString nextLogLine()
{
    if (g_logged.empty())
        return {};
    const QString line = g_logged.front();
    g_logged.pop_front();
    return line;
}
#endif

} // namespace

class TestFailureLog : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void failureTheClerkSawIsLogged_data();
    void failureTheClerkSawIsLogged();
    void failedSettingsNameTheirOwnServer();
};

void TestFailureLog::initTestCase()
{
    if (!TestServer::available())
        QFAIL(TestServer::kMissing);
    if (!g_isolationError.isEmpty())
        QFAIL(qPrintable(g_isolationError));
#ifdef Q_OS_WIN
    // The event log itself takes a line (Wine's keeps none to read back).
    QVERIFY(logFailure(QStringLiteral("consulta do produto"), QStringLiteral("servidor:/dados/LOJA.FDB"), QString(),
                       QStringLiteral("teste do log de eventos")));
    setFailureLogSink([](const QString& line) {
        g_logged.push_back(line);
        return true;
    });
#endif
}

void TestFailureLog::failureTheClerkSawIsLogged_data()
{
    QTest::addColumn<QString>("location");   // "": the database's own, with a wrong password
    QTest::addColumn<QString>("server");     // as the line names it
    QTest::newRow("wrong password") << "" << TestServer::address().replace(QLatin1Char('/'), QStringLiteral(" (porta ")) + ")";
    QTest::newRow("server stopped") << "127.0.0.1/1:/dados/LOJA.FDB" << "127.0.0.1 (porta 1)";
}

void TestFailureLog::failureTheClerkSawIsLogged()
{
    QFETCH(QString, location);
    QFETCH(QString, server);
    TestDatabase db(QStringLiteral("retail.sql"));
    TestSettingsScope settings(db, kPassword, location);
    ShelfComponents components;
    HeadlessEntryWindow window;
    window.scan(QStringLiteral("7891000100103"));
    lookupProduct(window, components);
    QCOMPARE(window.messages.size(), 1);
    const QString shown = window.messages.first();
    QVERIFY2(shown.startsWith(QStringLiteral("Erro :")), qPrintable(shown));
    const ConnectionSettings read = ConnectionSettings::load();
    const QString expected = QStringLiteral("Falha na consulta do produto; servidor: %1, configurado em %2; mensagem: %3")
                                 .arg(server, QDir::toNativeSeparators(read.locationFrom),
                                      shown.mid(int(qstrlen("Erro :"))).simplified());
    const QString line = nextLogLine();
#ifndef Q_OS_WIN
    // "<11>Jan  1 12:00:00 gondola[PID]: ...": an error, from the program's name.
    QVERIFY2(line.startsWith(QStringLiteral("<11>")) && line.contains(QStringLiteral(" gondola[")), qPrintable(line));
#endif
    QVERIFY2(line.endsWith(expected), qPrintable(line + QStringLiteral("\n") + expected));
    QVERIFY2(!line.contains(kPassword), qPrintable(line));
}

// Settings the connect refuses (here a user's name that is not UTF-8, or on
// Windows a server nobody knows) are still the ones the line names: their
// server, not the last scan's.
void TestFailureLog::failedSettingsNameTheirOwnServer()
{
    TestDatabase db(QStringLiteral("retail.sql"));
    TestSettingsScope settings(db, kPassword, QStringLiteral("127.0.0.1/1:/dados/LOJA.FDB"));
    ShelfComponents components;
    HeadlessEntryWindow window;
    window.scan(QStringLiteral("7891000100103"));
    lookupProduct(window, components);
    QVERIFY2(nextLogLine().contains(QStringLiteral("servidor: 127.0.0.1 (porta 1)")), "the first failure");
    const QString ini = ConnectionSettings::iniPath();
    QFile file(ini);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("[database]\nlocation=outro-servidor/3055:/dados/LOJA.FDB\nuser=CAIXA\xC3\n");
    file.close();
    lookupProduct(window, components);
    QCOMPARE(window.messages.size(), 2);
#ifdef Q_OS_WIN
    // Windows reads a file that is not UTF-8 in its ANSI code page, as its
    // own profile functions do: the connect goes on, to a server nobody knows.
    QVERIFY2(window.messages.last().contains(QStringLiteral("outro-servidor")), qPrintable(window.messages.last()));
#else
    QVERIFY2(window.messages.last().contains(QStringLiteral("não está em UTF-8")), qPrintable(window.messages.last()));
#endif
    const QString line = nextLogLine();
    QVERIFY2(line.contains(QStringLiteral("servidor: outro-servidor (porta 3055), configurado em %1;")
                               .arg(QDir::toNativeSeparators(ini))),
             qPrintable(line));
}

int main(int argc, char** argv)
{
#ifndef Q_OS_WIN
    QTemporaryDir folder;
    g_isolationError = isolateDevLog(folder.path());
#endif
    QCoreApplication application(argc, argv);
    TestFailureLog test;
    const int failed = QTest::qExec(&test, argc, argv);
#ifndef Q_OS_WIN
    // The folder's files are mount points until /dev lets go of them.
    umount2("/dev", MNT_DETACH);
    for (const char* node : {"null", "zero", "full", "random", "urandom", "tty", "pts", "shm"})
        umount2(qPrintable(folder.path() + QLatin1Char('/') + QLatin1String(node)), MNT_DETACH);
#endif
    return failed;
}

#include "tst_failure_log.moc"
