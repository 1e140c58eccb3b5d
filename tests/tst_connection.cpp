// Connecting, failing and recovering against the real engines.
#include "db/components/TField.h"
#include "db/components/TIBDataSet.h"
#include "db/components/TIBQuery.h"
#include "db/firebird/ClientLibrary.h"
#include "base/DatabaseError.h"
#include "db/net/ServerAddress.h"
#include "tests/support/ProgramEndReset.h"
#include "tests/support/TestConnection.h"
#include "tests/support/TestServer.h"

#include <QElapsedTimer>
#include <QtTest>
#include <algorithm>
#include <array>
#include <vector>

#ifdef Q_OS_WIN
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace {

// The few socket calls the unreachable-server test makes, on both platforms.
#ifdef Q_OS_WIN
using Socket = SOCKET;
void closeSocket(Socket s) { closesocket(s); }
void setNonBlocking(Socket s)
{
    u_long on = 1;
    ioctlsocket(s, FIONBIO, &on);
}
#else
using Socket = int;
void closeSocket(Socket s) { close(s); }
// The flags are read first and O_NONBLOCK is added to them, because F_SETFL replaces the whole set
// and would drop whatever was already on.
void setNonBlocking(Socket s) { fcntl(s, F_SETFL, fcntl(s, F_GETFL) | O_NONBLOCK); }
#endif

// Returns the first column of the first row as text. The query is local, so it is gone once the
// value has been copied out, while the connection and transaction stay with the caller. A
// DatabaseError from Open passes through to the test.
QString oneValue(TestConnection& c, const QString& sql)
{
    TIBQuery query(&c.database, &c.transaction);
    query.SQL.Add(sql);
    query.Open();
    return query.Fields(0).AsString();
}

// Turns an expected failure into a value the test can inspect. The error is returned by copy,
// since the caught reference ends with the handler. Other exception types are not caught here.
DatabaseError openError(TIBDatabase& database)
{
    try {
        database.Open();
    } catch (const DatabaseError& e) {
        return e;
    }
    // QFAIL ends in a plain return, which a function that returns a DatabaseError cannot use, so
    // an unexpected success stops the whole program instead.
    qFatal("Open succeeded where it should fail");
}

} // namespace

// The class has no fields: a test gets its databases, connections and sockets as locals and
// releases them on its way out. What the tests do share is the running server, so one that stops
// it has to start it again for those that follow.
class TestConnectionLifecycle : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs these slots in the order declared, with initTestCase once before the rest. A
    // slot ending in _data fills a table, and the slot of the same name without the suffix then
    // runs once per row.
    void initTestCase();
    void embeddedEngineOnPlainPath_data();
    void embeddedEngineOnPlainPath();
    void plainPathOnWindowsNamesAServerLocation();
    void closeCommitsAndCanRepeat();
    void statementsKeptForTheirOrigin();
    void refusedConnections_data();
    void refusedConnections();
    void missingClientLibrary();
    void serverRulesReportedWhole_data();
    void serverRulesReportedWhole();
    void closeAfterLostConnection_data();
    void closeAfterLostConnection();
    void unreachableServerIsBounded_data();
    void unreachableServerIsBounded();
    void connectsWithManyDescriptorsOpen();
    void callThatSucceedsAsItsBoundExpires_data();
    void callThatSucceedsAsItsBoundExpires();
    void componentsDestroyedInEitherOrder();
    void componentsDestroyedInAnyOrder();
    void accentedLoginAndFolder_data();
    void accentedLoginAndFolder();
};

// A failure here keeps Qt Test from running any of the other functions, so a missing server shows
// up once and not as a string of connection errors.
void TestConnectionLifecycle::initTestCase()
{
    if (!TestServer::available())
        QFAIL(TestServer::kMissing);
#ifdef Q_OS_WIN
    // Winsock has to be started before a process makes socket calls, and
    // unreachableServerIsBounded makes its own without going through the client library.
    WSADATA data;
    QCOMPARE(WSAStartup(MAKEWORD(2, 2), &data), 0);
#endif
}

void TestConnectionLifecycle::embeddedEngineOnPlainPath_data()
{
    QTest::addColumn<int>("dialect");
    QTest::newRow("dialect 1") << 1;
    QTest::newRow("dialect 3") << 3;
}

void TestConnectionLifecycle::embeddedEngineOnPlainPath()
{
    if (!clientOpensPlainPaths())
        QSKIP("the Windows client has no embedded engine; plainPathOnWindowsNamesAServerLocation runs instead");
    QFETCH(int, dialect);
    TestDatabase db(QStringLiteral("retail.sql"), TestDatabase::Engine::Embedded, dialect);
    TestConnection c(db);
    // QCOMPARE wants the same type on both sides. The row holds an int because QFETCH must name
    // exactly the column's type, hence the cast.
    QCOMPARE(c.database.sqlDialect(), unsigned(dialect));
    // The expected text has accents, so this also shows that the character set conversion works
    // when the engine runs inside the process.
    QCOMPARE(oneValue(c, QStringLiteral("select PRD_DESCRICAO from produtos where PRD_CODIGO = 101")),
             QStringLiteral("Pão Francês kg"));
    c.database.Close();
    QVERIFY(!c.database.Connected());
}

// Follows one row through its three stages: posted in the dataset, applied inside the open
// transaction, and committed by Close. The counts go through db and not through c, so they show
// what has really reached the database.
void TestConnectionLifecycle::closeCommitsAndCanRepeat()
{
    TestDatabase db(QStringLiteral("retail.sql"));
    TestConnection c(db);
    TIBDataSet dataSet(&c.database, &c.transaction);
    TIntegerField code(&dataSet, QStringLiteral("GON_PRDCODIGO"));
    // No row is wanted from this select. It gives the dataset its columns, and the condition
    // leaves it empty, so the inserted row is the only one to apply.
    dataSet.SelectSQL.Add(QStringLiteral("SELECT * FROM GONDOLAS WHERE GON_PRDCODIGO = 0"));
    // The parameter has the name of the field, which is how the value set through code finds its
    // way into the insert.
    dataSet.InsertSQL.Add(QStringLiteral("insert into GONDOLAS (GON_PRDCODIGO) values (:GON_PRDCODIGO)"));
    dataSet.Open();
    dataSet.Insert();
    code.setAsInteger(101);
    dataSet.Post();
    // Post only keeps the row in the dataset; ApplyUpdates is what sends it. A count of 1 here
    // would mean that the row got out too early.
    QCOMPARE(db.scalar(QStringLiteral("select count(*) from GONDOLAS;")), QStringLiteral("0"));
    dataSet.ApplyUpdates();
    // Closing the connection ends the transaction by committing it.
    c.database.Close();
    QVERIFY(!dataSet.Active());
    QVERIFY(!c.transaction.InTransaction());
    QCOMPARE(db.scalar(QStringLiteral("select count(*) from GONDOLAS;")), QStringLiteral("1"));
    // Closing a connection that is already closed must do nothing, and must not spoil the Open
    // that follows.
    c.database.Close();
    c.database.Open();
    QCOMPARE(oneValue(c, QStringLiteral("select count(*) from GONDOLAS")), QStringLiteral("1"));
    // The connection is open again at this point, and the database name may not change under an
    // open connection.
    QVERIFY_THROWS_EXCEPTION(DatabaseError, c.database.setDatabaseName(QStringLiteral("elsewhere:/x.fdb")));
}

void TestConnectionLifecycle::statementsKeptForTheirOrigin()
{
    TestDatabase db(QStringLiteral("retail.sql"));
    TestConnection c(db);
    const QString sql = QStringLiteral("select count(*) from RDB$DATABASE");
    QCOMPARE(oneValue(c, sql), QStringLiteral("1"));
    // The origin is held as a value of its own, because it is still needed as a lookup key after
    // this connection is closed and another user's is opened.
    const StatementOrigin admin = c.database.connection().origin();
    QCOMPARE(admin.location, db.location());
    QCOMPARE(admin.user, TestServer::user());
    // The server's own version line, as "LI-V3.0.11.33703 Firebird 3.0".
    QVERIFY2(admin.server.contains(QStringLiteral("V%1.").arg(TestServer::majorVersion())), qPrintable(admin.server));
    QVERIFY(c.database.statements().find(admin, sql));

    // Another user on the same database: what was kept for the first is not
    // taken for the second, and goes once the second's is kept.
    c.database.Close();
    // The assignment replaces the whole list, so the character set has to be given again along
    // with the new user and password.
    c.database.Params = {QStringLiteral("user_name=%1").arg(TestServer::clerkUser()),
                         QStringLiteral("password=%1").arg(TestServer::clerkPassword()),
                         QStringLiteral("lc_ctype=WIN1252")};
    c.database.Open();
    const StatementOrigin clerk = c.database.connection().origin();
    QCOMPARE(clerk.user, TestServer::clerkUser());
    QCOMPARE(clerk.server, admin.server);
    // Looked up before the clerk has run the statement: an entry found here could only be the one
    // kept for the first user.
    QVERIFY(!c.database.statements().find(clerk, sql));
    QCOMPARE(oneValue(c, sql), QStringLiteral("1"));
    QVERIFY(c.database.statements().find(clerk, sql));
    QVERIFY(!c.database.statements().find(admin, sql));
}

// A path that begins with a slash is put behind the test server's address, any other non-empty
// path is used as it stands, and an empty one keeps the name that TestConnection gave. An empty
// password stands for the right one. The codes are cast to long so that the column, QFETCH and
// e.code() agree in type.
void TestConnectionLifecycle::refusedConnections_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("password");
    QTest::addColumn<long>("code");
    QTest::newRow("wrong password") << QString() << QStringLiteral("Errada-Senha-42") << long(isc_login);
    QTest::newRow("missing database") << QStringLiteral("/nao/existe/loja.fdb") << QString() << long(isc_io_error);
    QTest::newRow("no server on that port") << QStringLiteral("127.0.0.1/1:/x.fdb") << QString()
                                            << long(isc_network_error);
}

void TestConnectionLifecycle::refusedConnections()
{
    QFETCH(QString, path);
    QFETCH(QString, password);
    QFETCH(long, code);
    TestDatabase db(QString{});
    // The false leaves the connection closed. It has to be, because setDatabaseName throws on an
    // open one and openError does the opening itself.
    TestConnection c(db, false);
    if (path.startsWith(QLatin1Char('/')))
        c.database.setDatabaseName(TestServer::address() + QLatin1Char(':') + path);
    else if (!path.isEmpty())
        c.database.setDatabaseName(path);
    const QString usedPassword = password.isEmpty() ? TestServer::password() : password;
    c.database.Params = {QStringLiteral("user_name=") + TestServer::user(), QStringLiteral("password=") + usedPassword,
                         QStringLiteral("lc_ctype=WIN1252")};
    const DatabaseError e = openError(c.database);
    QCOMPARE(e.code(), code);
    QVERIFY(!e.message().isEmpty());
    // Checked for whichever password was sent. In the rows that fail for another reason that is
    // the real one, which must stay out of the message just the same.
    QVERIFY2(!e.message().contains(usedPassword), "the password leaked into the message");
    QVERIFY(!c.database.Connected());
}

void TestConnectionLifecycle::plainPathOnWindowsNamesAServerLocation()
{
    if (clientOpensPlainPaths())
        QSKIP("this platform's client opens a plain path with its embedded engine");
    // Both spellings must lead to the same suggestion, localhost:C:\dados\LOJA.FDB, although the
    // second has forward slashes and no drive letter.
    for (const QString& path : {QStringLiteral("C:\\dados\\LOJA.FDB"), QStringLiteral("/dados/LOJA.FDB")}) {
        TIBDatabase database;
        database.setDatabaseName(path);
        database.Params = {QStringLiteral("user_name=SYSDBA"), QStringLiteral("lc_ctype=WIN1252")};
        const DatabaseError e = openError(database);
        QVERIFY2(e.message().contains(QStringLiteral("não abre arquivos diretamente")), qPrintable(e.message()));
        QVERIFY2(e.message().contains(QStringLiteral("localhost:C:\\dados\\LOJA.FDB")), qPrintable(e.message()));
        // For the first path this already follows from the suggestion, which contains it. For
        // /dados/LOJA.FDB it shows that the message also quotes what the user typed.
        QVERIFY(e.message().contains(path));
        QVERIFY(!database.Connected());
    }
}

void TestConnectionLifecycle::missingClientLibrary()
{
#ifdef Q_OS_WIN
    const QString name = QStringLiteral("gondola-no-such-client.dll");
#else
    const QString name = QStringLiteral("libgondola-no-such-client.so");
#endif
    // Declared before the database, which is given its address: locals are destroyed in reverse
    // order, so the library outlives the component that points to it.
    ClientLibrary missing({name});
    TIBDatabase database(&missing);
    database.setDatabaseName(TestServer::address() + QStringLiteral(":/x.fdb"));
    const DatabaseError e = openError(database);
    QVERIFY2(e.message().contains(QStringLiteral("Biblioteca cliente do Firebird não encontrada")),
             qPrintable(e.message()));
    QVERIFY(e.message().contains(name));
    // Close after an Open that got nowhere must not raise, even though there is no client library
    // to call.
    database.Close();
}

void TestConnectionLifecycle::serverRulesReportedWhole_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<double>("price");
    QTest::addColumn<QStringList>("expected");
    // The expected parts come from different places in the server's answer: the exception's name,
    // its text and the trigger that raised it. Finding them all shows that the message was not cut
    // after its first part.
    QTest::newRow("trigger exception")
        << 666 << 1.0
        << QStringList{"EX_PRODUTO_BLOQUEADO", "Produto bloqueado para etiqueta: não pode ser incluído",
                       "TG_GONDOLAS_BLOQUEIO"};
    QTest::newRow("check constraint") << 7 << 1e6 << QStringList{"CK_GONDOLAS_PRECO", "GONDOLAS"};
    // Code 5 collides with the row that the test inserts and commits before it connects. The other
    // rows use other codes, so they do not run into the unique key.
    QTest::newRow("unique key") << 5 << 1.0 << QStringList{"UQ_GONDOLAS_PRODUTO", "GONDOLAS"};
}

void TestConnectionLifecycle::serverRulesReportedWhole()
{
    QFETCH(int, code);
    QFETCH(double, price);
    QFETCH(QStringList, expected);
    TestDatabase db(QStringLiteral("rules.sql"));
    db.run(QStringLiteral("insert into GONDOLAS (GON_PRDCODIGO) values (5); commit;"));
    TestConnection c(db);
    TIBDataSet dataSet(&c.database, &c.transaction);
    TIntegerField codeField(&dataSet, QStringLiteral("GON_PRDCODIGO"));
    TFloatField priceField(&dataSet, QStringLiteral("GON_PRECO"));
    dataSet.SelectSQL.Add(QStringLiteral("SELECT * FROM GONDOLAS WHERE GON_PRDCODIGO = 0"));
    dataSet.InsertSQL.Add(QStringLiteral("insert into GONDOLAS (GON_PRDCODIGO, GON_PRECO)"));
    dataSet.InsertSQL.Add(QStringLiteral("values (:GON_PRDCODIGO, :GON_PRECO)"));
    dataSet.Open();
    dataSet.Insert();
    codeField.setAsInteger(code);
    priceField.setAsFloat(price);
    dataSet.Post();
    // Post has only stored the row locally, so the server's rules are first met in ApplyUpdates.
    // QFAIL returns from the test when the row is accepted.
    try {
        dataSet.ApplyUpdates();
        QFAIL("the server accepted a row its rules refuse");
    } catch (const DatabaseError& e) {
        for (const QString& part : expected)
            QVERIFY2(e.message().contains(part), qPrintable(e.message()));
        // One newline means at least two lines.
        QVERIFY2(e.message().count(QLatin1Char('\n')) >= 1, "only the first line of the message");
    }
    // A refused row stays pending, so the user can correct it and apply it again.
    QCOMPARE(dataSet.pendingUpdates(), 1);
}

void TestConnectionLifecycle::closeAfterLostConnection_data()
{
    QTest::addColumn<bool>("killServer");
    QTest::newRow("server killed") << true;
    QTest::newRow("attachment ended by the server") << false;
}

void TestConnectionLifecycle::closeAfterLostConnection()
{
    QFETCH(bool, killServer);
    TestDatabase db(QStringLiteral("retail.sql"));
    TestConnection c(db);
    TIBQuery query(&c.database, &c.transaction);
    query.SQL.Add(QStringLiteral("select PRD_CODIGO from produtos"));
    query.Open();
    // Both an open cursor and an active transaction must exist before the connection is lost, or
    // Close would have nothing left to clean up.
    QVERIFY(c.transaction.InTransaction());

    if (killServer) {
        TestServer::kill();
    } else {
        // Deleting a row of MON$ATTACHMENTS makes Firebird end that attachment. CURRENT_CONNECTION
        // is left out so that the script does not cut itself off before its commit.
        db.run(QStringLiteral("delete from MON$ATTACHMENTS where MON$ATTACHMENT_ID <> CURRENT_CONNECTION; commit;"));
    }
    // The dead connection fails the next call...
    QVERIFY_THROWS_EXCEPTION(DatabaseError, c.transaction.CommitRetaining());
    // ...and Close still leaves everything closed, without raising.
    c.database.Close();
    QVERIFY(!c.database.Connected());
    QVERIFY(!query.Active());
    QVERIFY(!c.transaction.InTransaction());

    // A killed server has to be running again before the Open below, and for the tests that
    // follow. In the other row it was never stopped.
    if (killServer)
        TestServer::start();
    c.database.Open();
    QCOMPARE(oneValue(c, QStringLiteral("select count(*) from produtos")), QStringLiteral("5"));
}

// A program that holds many files (a desktop's, a long session's) opens
// its probe's socket past descriptor 1024, which select()'s fd_set cannot
// hold: the probe must still work, without writing past it.
void TestConnectionLifecycle::connectsWithManyDescriptorsOpen()
{
#ifdef Q_OS_WIN
    QSKIP("Winsock's fd_set holds handles, not descriptor numbers");
#else
    rlimit limit{};
    QVERIFY(getrlimit(RLIMIT_NOFILE, &limit) == 0);
    // The limit belongs to the whole process, so the old value is kept and put back for the tests
    // that follow.
    const rlimit before = limit;
    // A process may raise its soft limit only up to the hard one. With a hard limit of 1024 the
    // result is 1024, which fails the check for 1200 below.
    limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, 4096);
    QVERIFY2(limit.rlim_cur >= 1200 && setrlimit(RLIMIT_NOFILE, &limit) == 0, "cannot open 1200 files here");
    std::vector<int> held;
    // A guard and not code at the end, because a failing QVERIFY returns early. It is declared
    // before db and c, so those are destroyed first and the files and the limit go last.
    auto release = qScopeGuard([&] {
        for (int fd : held)
            close(fd);
        setrlimit(RLIMIT_NOFILE, &before);
    });
    // The system hands out the lowest free descriptor. With 0 to 2 taken, these files fill 3 to
    // 1102, and the next socket gets 1103, past the 1024 that fd_set can hold.
    while (held.size() < 1100)
        held.push_back(open("/dev/null", O_RDONLY | O_CLOEXEC));
    // A failed open is stored as -1, so the loop still ends; this check then tells whether all
    // 1100 files were really opened.
    QVERIFY(std::find(held.begin(), held.end(), -1) == held.end());
    TestDatabase db(QStringLiteral("retail.sql"));
    TestConnection c(db, false);
    c.database.setWaitPolicy(WaitPolicy{.answerSeconds = 5});
    c.database.Open();
    QCOMPARE(oneValue(c, QStringLiteral("select count(*) from produtos")), QStringLiteral("5"));
    c.database.Close();
#endif
}

void TestConnectionLifecycle::unreachableServerIsBounded_data()
{
    QTest::addColumn<bool>("acceptsConnection");
    QTest::newRow("drops the connection attempt") << false;
    QTest::newRow("accepts and never answers") << true;
}

void TestConnectionLifecycle::unreachableServerIsBounded()
{
    QFETCH(bool, acceptsConnection);
    // A listener whose backlog is full drops further connection attempts
    // without an answer, as a switched-off host on the network does.
    const Socket listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Goes in as the size of the buffer and comes back from getsockname as the size of the
    // address, so it cannot be const.
    socklen_t length = sizeof address;
    // The port is left at zero, so the system picks a free one. getsockname reads it back below,
    // and ntohs turns it into the number for the host/port:path name.
    QVERIFY(bind(listener, reinterpret_cast<sockaddr*>(&address), length) == 0);
    // Whose backlog takes connections that nobody ever reads, as a frozen
    // server's does.
    QVERIFY(listen(listener, acceptsConnection ? 16 : 0) == 0);
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    std::vector<Socket> fillers;
    // Only the first row needs these: four attempts against a backlog of zero fill the queue
    // before the real one arrives. They are non-blocking because those left unanswered would
    // otherwise hold up the test, and their results are ignored for the same reason.
    for (int i = 0; i < (acceptsConnection ? 0 : 4); ++i) {
        const Socket filler = socket(AF_INET, SOCK_STREAM, 0);
        setNonBlocking(filler);
        ::connect(filler, reinterpret_cast<sockaddr*>(&address), length);
        fillers.push_back(filler);
    }
    // Gives the attempts time to settle in the queue. If Open started sooner, its own attempt
    // might take the place meant for a filler.
    QTest::qWait(200);

    TIBDatabase database;
    database.setDatabaseName(QStringLiteral("127.0.0.1/%1:/loja.fdb").arg(ntohs(address.sin_port)));
    database.Params = {QStringLiteral("user_name=X"), QStringLiteral("password=Y"), QStringLiteral("lc_ctype=WIN1252")};
    QElapsedTimer clock;
    clock.start();
    const DatabaseError e = openError(database);
    // Taken before the clean-up so that only Open is measured. The sockets are then closed ahead
    // of the checks, since a failing check returns at once.
    const qint64 elapsed = clock.elapsed();
    for (Socket s : fillers)
        closeSocket(s);
    closeSocket(listener);
    // The bound is 15 seconds, as the message says. From 14000 to 16999 ms passes, which leaves
    // room for timers and a slow machine but catches both a hang and an early refusal.
    QVERIFY2(elapsed < 17000, qPrintable(QString::number(elapsed)));
    QVERIFY2(elapsed >= 14000, "gave up long before the bound");
    QVERIFY2(e.message().contains(QStringLiteral("não respondeu em 15 segundos")), qPrintable(e.message()));
    // The same code as for a refused port, so callers can treat the two alike; only the text tells
    // that the wait ran out.
    QCOMPARE(e.code(), long(isc_network_error));
}

void TestConnectionLifecycle::callThatSucceedsAsItsBoundExpires_data()
{
    QTest::addColumn<QString>("call");
    QTest::newRow("commit") << QStringLiteral("commit");
    QTest::newRow("rollback") << QStringLiteral("rollback");
    QTest::newRow("cursor close and statement free") << QStringLiteral("close query");
    QTest::newRow("detach") << QStringLiteral("detach");
}

// The watchdog fires just after the call returned, before its wait ends: the
// call's own answer decides, and what it freed is not freed again (which
// AddressSanitizer would catch).
void TestConnectionLifecycle::callThatSucceedsAsItsBoundExpires()
{
    QFETCH(QString, call);
    TestDatabase db(QStringLiteral("retail.sql"));
    const auto rows = [&] { return db.scalar(QStringLiteral("select count(*) from GONDOLAS;")); };
    // Declared before c, whose wait policy keeps a pointer to it, so it is still there when the
    // connection is destroyed.
    ExpiresAtNextDisarm expiring;
    TestConnection c(db);
    c.database.setWaitPolicy(WaitPolicy{.watchdog = &expiring});
    // Leaves one uncommitted row as a marker: rows() gives 1 after a commit and 0 after a
    // rollback, which shows what the server really did.
    insertShelfRow(c.database, c.transaction, 7);
    TIBQuery query(&c.database, &c.transaction);
    query.SQL.Add(QStringLiteral("select PRD_CODIGO from produtos"));
    query.Open();
    if (call == QLatin1String("commit")) {
        // The query is closed before the expiry is set, because closing it is a bounded call too
        // and would use up the expiry meant for the commit.
        query.Close();
        expiring.expireNext();
        c.transaction.Commit();
        QVERIFY(!c.transaction.InTransaction());
        QCOMPARE(rows(), QStringLiteral("1"));
    } else if (call == QLatin1String("rollback")) {
        query.Close();
        expiring.expireNext();
        c.transaction.Rollback();
        QVERIFY(!c.transaction.InTransaction());
        QCOMPARE(rows(), QStringLiteral("0"));
    } else if (call == QLatin1String("close query")) {
        expiring.expireNext();
        query.Close();
        QVERIFY(!query.Active());
    } else {
        // Cursor and transaction are finished first, so the detach is the next call to run into
        // the expiry. The count of 1 comes from this commit, not from Close.
        query.Close();
        c.transaction.Commit();
        expiring.expireNext();
        c.database.Close();
        QVERIFY(!c.database.Connected());
        QCOMPARE(rows(), QStringLiteral("1"));
    }
    // Shows that the bound did expire, and just once. Without this, a branch in which the watchdog
    // was not used at all would pass as well.
    QCOMPARE(expiring.expired(), 1);
    // The connection the watchdog aborted is given up without a second
    // release of anything, and the next connect works.
    c.database.Close();
    QVERIFY(!c.database.Connected());
    c.database.Open();
    QCOMPARE(oneValue(c, QStringLiteral("select count(*) from produtos")), QStringLiteral("5"));
}

void TestConnectionLifecycle::componentsDestroyedInEitherOrder()
{
    TestDatabase db(QStringLiteral("retail.sql"));
    {
        // The window's order: the transaction goes first, with work pending.
        auto c = std::make_unique<TestConnection>(db);
        // A transaction apart from the one inside c, so that it can be destroyed while the
        // connection lives on.
        auto transaction = std::make_unique<TIBTransaction>();
        c->database.setDefaultTransaction(transaction.get());
        transaction->Params = {QStringLiteral("read_committed"), QStringLiteral("rec_version")};
        insertShelfRow(c->database, *transaction, 7);
        QVERIFY(transaction->InTransaction());
        transaction.reset();
        // The destroyed transaction must have taken itself out of the connection; a pointer left
        // behind would be used by the Close below.
        QCOMPARE(c->database.DefaultTransaction(), nullptr);
        c->database.Close();
        QVERIFY(!c->database.Connected());
        // Its end action was a commit.
        QCOMPARE(db.scalar(QStringLiteral("select count(*) from GONDOLAS;")), QStringLiteral("1"));
    }
    {
        // The connection goes first, with a query open on it.
        auto database = std::make_unique<TIBDatabase>();
        TIBTransaction transaction;
        database->setDatabaseName(db.location());
        database->Params = db.params();
        database->setDefaultTransaction(&transaction);
        database->Open();
        TIBQuery query(database.get(), &transaction);
        query.SQL.Add(QStringLiteral("select count(*) from GONDOLAS"));
        query.Open();
        // Nothing was closed beforehand, so the destructor itself has to close the query, end the
        // transaction and clear their links to the connection.
        database.reset();
        QCOMPARE(transaction.DefaultDatabase(), nullptr);
        QVERIFY(!transaction.InTransaction());
        QVERIFY(!query.Active());
        // With the connection gone, opening must raise an error and not reach for the freed
        // object.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, query.Open());
    }
}

void TestConnectionLifecycle::componentsDestroyedInAnyOrder()
{
    // Every order in which a connection, its transaction, a query, a
    // dataset and one of its fields can go, each with work under way; the
    // survivors are used after each goes. AddressSanitizer (tools/test)
    // stops at the first use of a freed one.
    TestDatabase db(QStringLiteral("retail.sql"));
    // next_permutation goes through every order only when it starts from the sorted one. It
    // returns false when it wraps round to that again, which ends the loop after 5! = 120 rounds.
    std::array<int, 5> order{0, 1, 2, 3, 4};
    int orders = 0;
    do {
        auto database = std::make_unique<TIBDatabase>();
        auto transaction = std::make_unique<TIBTransaction>();
        database->setDatabaseName(db.location());
        database->Params = db.params();
        database->setDefaultTransaction(transaction.get());
        transaction->Params = {QStringLiteral("read_committed"), QStringLiteral("rec_version")};
        auto query = std::make_unique<TIBQuery>(database.get(), transaction.get());
        auto dataSet = std::make_unique<TIBDataSet>(database.get(), transaction.get());
        auto field = std::make_unique<TIntegerField>(dataSet.get(), QStringLiteral("GON_PRDCODIGO"));
        database->Open();
        query->SQL.Add(QStringLiteral("select PRD_CODIGO from produtos"));
        query->Open();
        dataSet->SelectSQL.Add(QStringLiteral("SELECT * FROM GONDOLAS WHERE GON_PRDCODIGO = 0"));
        dataSet->InsertSQL.Add(QStringLiteral("insert into GONDOLAS (GON_PRDCODIGO) values (:GON_PRDCODIGO)"));
        dataSet->Open();
        dataSet->Insert();
        field->setAsInteger(7);
        // Posted but not applied, so the dataset still has work for the server when the first
        // component goes.
        dataSet->Post();

        auto useSurvivors = [&] {
            // A field may outlive its dataset or see it closed, and then has no row to read. Both
            // the empty text and the posted 7 are therefore accepted.
            if (field)
                QCOMPARE(field->AsString().isEmpty() || field->AsString() == QLatin1String("7"), true);
            // Once the connection or transaction is gone or closed, Open may raise, and that is a
            // fair answer. Close stands outside the try because it must not raise in any order.
            if (query) {
                query->Close();
                try {
                    query->Open();
                } catch (const DatabaseError&) {
                }
            }
            if (dataSet) {
                try {
                    dataSet->Open();
                    dataSet->ApplyUpdates();
                } catch (const DatabaseError&) {
                }
                dataSet->Close();
            }
            // Also outside a try: ending the transaction and closing the connection must stay
            // quiet whatever has already gone.
            if (transaction)
                transaction->endQuietly();
            if (database)
                database->Close();
        };
        // The numbers stand for the cases below. The order 0, 1, 2, 3, 4 destroys the connection
        // first and the field last, with the survivors used after each step; after the fifth there
        // is nothing left to use.
        for (int which : order) {
            switch (which) {
            case 0: database.reset(); break;
            case 1: transaction.reset(); break;
            case 2: query.reset(); break;
            case 3: dataSet.reset(); break;
            case 4: field.reset(); break;
            }
            useSurvivors();
        }
        ++orders;
    } while (std::next_permutation(order.begin(), order.end()));
    QCOMPARE(orders, 120);
}

void TestConnectionLifecycle::accentedLoginAndFolder_data()
{
    QTest::addColumn<bool>("legacy");
    QTest::addColumn<bool>("accentedUser");
    QTest::addColumn<QString>("folder");
    // Two login plugins by three cases make six rows, named after the plugin so that a failure
    // tells which server it came from. The dash in the last folder exists in WIN1252 but not in
    // Latin-1, so mixing up the two would show.
    for (const bool legacy : {false, true}) {
        const QString plugin = legacy ? QStringLiteral("Legacy_Auth") : QStringLiteral("Srp");
        QTest::newRow(qPrintable(plugin + ": a password with accents")) << legacy << true << QString();
        QTest::newRow(qPrintable(plugin + ": a folder with accents")) << legacy << false << QStringLiteral("São Paulo");
        QTest::newRow(qPrintable(plugin + ": both")) << legacy << true << QStringLiteral("Lojas/Maringá – Centro");
    }
}

void TestConnectionLifecycle::accentedLoginAndFolder()
{
    QFETCH(bool, legacy);
    QFETCH(bool, accentedUser);
    QFETCH(QString, folder);
    TestDatabase db(QStringLiteral("retail.sql"), legacy ? TestDatabase::Engine::LegacyServer : TestDatabase::Engine::Server,
                    3, QStringLiteral("WIN1252"), folder);
    QVERIFY(db.location().contains(folder));
    TIBDatabase database;
    TIBTransaction transaction;
    database.setDefaultTransaction(&transaction);
    database.setDatabaseName(db.location());
    // As the server's own tools log in: the user was made, with its
    // password, in a UTF-8 connection.
    database.Params = accentedUser ? QStringList{QStringLiteral("user_name=") + TestServer::accentedUser(),
                                                 QStringLiteral("password=") + TestServer::accentedPassword(),
                                                 QStringLiteral("lc_ctype=WIN1252")}
                                   : db.params();
    // Guards the test's own data: with a plain ASCII password the accented rows would pass without
    // proving anything.
    QVERIFY(TestServer::accentedPassword().contains(QStringLiteral("ã")));
    try {
        database.Open();
    } catch (const DatabaseError& e) {
        QFAIL(qPrintable(e.message()));
    }
    TIBQuery query(&database, &transaction);
    // Asks the server who is logged in, so the name has to survive the trip both ways and not just
    // be accepted at login.
    query.SQL.Add(QStringLiteral("select CURRENT_USER from RDB$DATABASE"));
    query.Open();
    QCOMPARE(query.Fields(0).AsString(), accentedUser ? TestServer::accentedUser() : TestServer::user());
    database.Close();
    // The file is where the path says, accents and all, not under a name
    // the server made of the bytes some other way.
    const QString host = legacy ? TestServer::legacyDatabaseFolderOnHost() : TestServer::databaseFolderOnHost();
    // Takes what follows the last slash, the bare file name, so that the path can be built again
    // under the folder as the host sees it.
    const QString file = db.location().section(QLatin1Char('/'), -1);
    QVERIFY2(QFileInfo::exists(host + QLatin1Char('/') + (folder.isEmpty() ? file : folder + QLatin1Char('/') + file)),
             qPrintable(db.location()));
}

// Supplies main with a QCoreApplication, so the tests need no display. The class is declared in a
// .cpp file, so its moc output has to be included here at the end.
QTEST_GUILESS_MAIN(TestConnectionLifecycle)
#include "tst_connection.moc"
