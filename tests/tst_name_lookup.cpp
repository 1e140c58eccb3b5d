// A location that names its server by host name, on a station whose name
// servers never answer: the look-up is bounded with the rest of the connect
// and said for what it is, a name the hosts file knows still reaches the
// same database, and an unknown name says so. The test runs in a mount
// namespace of its own, whose /etc/resolv.conf names two listeners on
// loopback that read every query and answer none (but "inexistente.*",
// which they say does not exist), and whose /etc/hosts names the server.
// A network namespace of its own stands for a station whose IPv6 route
// drops every packet: a tun device nobody reads, holding 2001:db8::1/64,
// so that a name's first address (2001:db8::77) never answers; a relay
// listening there reaches the test server outside.
#include "db/components/TIBQuery.h"
#include "base/DatabaseError.h"
#include "tests/support/ProgramEndReset.h"
#include "tests/support/QuietProxy.h"
#include "tests/support/TestConnection.h"
#include "tests/support/TestServer.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtTest>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <optional>
#include <thread>
#include <vector>

namespace {

constexpr int kBound = 3;
// Two loopback addresses of this run's own (the whole of 127/8 is
// loopback), so that two runs at once never take each other's port 53.
const std::vector<QByteArray>& nameServers()
{
    static const std::vector<QByteArray> addresses = [] {
        const unsigned pid = unsigned(getpid());
        std::vector<QByteArray> both;
        for (const int first : {77, 78})
            both.push_back(QByteArray::number(127) + '.' + QByteArray::number(first) + '.'
                           + QByteArray::number((pid >> 8) & 255) + '.' + QByteArray::number(pid & 255));
        return both;
    }();
    return addresses;
}

// Two name servers that read every query and answer only the names that
// begin with "inexistente", as not existing (NXDOMAIN).
class SilentNameServers {
public:
    bool start()
    {
        for (const QByteArray& address : nameServers()) {
            const int s = socket(AF_INET, SOCK_DGRAM, 0);
            sockaddr_in at{};
            at.sin_family = AF_INET;
            at.sin_port = htons(53);
            inet_pton(AF_INET, address.constData(), &at.sin_addr);
            if (s < 0 || bind(s, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0)
                return false;
            m_sockets.push_back(s);
        }
        m_thread = std::thread([this] { serve(); });
        return true;
    }
    ~SilentNameServers()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        for (int s : m_sockets)
            close(s);
    }

private:
    void serve()
    {
        std::vector<pollfd> fds;
        for (int s : m_sockets)
            fds.push_back({s, POLLIN, 0});
        while (!m_stop) {
            if (poll(fds.data(), fds.size(), 100) <= 0)
                continue;
            for (const pollfd& fd : fds) {
                if (!(fd.revents & POLLIN))
                    continue;
                unsigned char query[512];
                sockaddr_in from{};
                socklen_t length = sizeof from;
                const ssize_t n = recvfrom(fd.fd, query, sizeof query, 0, reinterpret_cast<sockaddr*>(&from), &length);
                // The first label of the question, after the 12-byte header.
                if (n < 13 || query[12] < 11 || memcmp(query + 13, "inexistente", 11) != 0)
                    continue;
                query[2] = 0x80 | (query[2] & 0x01); // an answer, recursion as asked
                query[3] = 0x80 | 3;                 // recursion available, no such name
                memset(query + 6, 0, 6);             // no answers, authority or extra records
                sendto(fd.fd, query, size_t(n), 0, reinterpret_cast<sockaddr*>(&from), length);
            }
        }
    }

    std::vector<int> m_sockets;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// The test server's location with its host replaced by name.
QString locationByName(const TestDatabase& db, const QString& name)
{
    return name + db.location().mid(db.location().indexOf(QLatin1Char('/')));
}

DatabaseError openError(TIBDatabase& database, qint64& elapsed)
{
    QElapsedTimer clock;
    clock.start();
    try {
        database.Open();
    } catch (const DatabaseError& e) {
        elapsed = clock.elapsed();
        return e;
    }
    qFatal("Open succeeded where it should fail");
}

QString g_isolationError;
// The test's own network namespaces: where the server is, and the
// station's, whose IPv6 route is silent.
int g_serverNet = -1;
int g_stationNet = -1;

// The calling thread in the station's network namespace while it lives;
// threads started meanwhile (the look-up's) begin there too.
class AtTheStation {
public:
    AtTheStation() { m_entered = setns(g_stationNet, CLONE_NEWNET) == 0; }
    ~AtTheStation() { setns(g_serverNet, CLONE_NEWNET); }
    bool entered() const { return m_entered; }

private:
    bool m_entered = false;
};

} // namespace

class TestNameLookup : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void nameInTheHostsFileReachesTheDatabase();
    void failedLookUpIsSaid_data();
    void failedLookUpIsSaid();
    void everyAddressOfTheNameIsTried_data();
    void everyAddressOfTheNameIsTried();
    void programEndEndsTheWait_data();
    void programEndEndsTheWait();

private:
    SilentNameServers m_nameServers;
};

void TestNameLookup::initTestCase()
{
    if (!TestServer::available())
        QFAIL(TestServer::kMissing);
    if (!g_isolationError.isEmpty())
        QFAIL(qPrintable(g_isolationError));
    QVERIFY2(m_nameServers.start(), "the name servers' port 53 on loopback could not be taken");
}

void TestNameLookup::nameInTheHostsFileReachesTheDatabase()
{
    TestDatabase db(QStringLiteral("retail.sql"));
    TestConnection c(db, false);
    c.database.setDatabaseName(locationByName(db, QStringLiteral("servidor-da-loja")));
    c.database.setWaitPolicy(WaitPolicy{.answerSeconds = kBound});
    c.database.Open();
    TIBQuery query(&c.database, &c.transaction);
    query.SQL.Add(QStringLiteral("select count(*) from produtos"));
    query.Open();
    QCOMPARE(query.Fields(0).AsString(), QStringLiteral("5"));
    // The connection still goes by the name it was given.
    QCOMPARE(c.database.DatabaseName(), locationByName(db, QStringLiteral("servidor-da-loja")));
}

void TestNameLookup::failedLookUpIsSaid_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");   // its start
    QTest::addColumn<int>("leastMs");       // how long the look-up may take, at least and at most
    QTest::addColumn<int>("mostMs");
    // Within the one bound, with room for a busy machine; the resolver's
    // own time-outs would take 20 seconds or more.
    QTest::newRow("name servers that never answer")
        << "loja-sem-resposta" << "O servidor de nomes não respondeu em 3 segundos ao procurar o nome loja-sem-resposta"
        << kBound * 1000 - 200 << (kBound + 4) * 1000;
    QTest::newRow("a name no name server knows")
        << "inexistente.loja" << "O nome inexistente.loja não foi encontrado" << 0 << kBound * 1000;
}

void TestNameLookup::failedLookUpIsSaid()
{
    QFETCH(QString, name);
    QFETCH(QString, message);
    QFETCH(int, leastMs);
    QFETCH(int, mostMs);
    TestDatabase db(QStringLiteral("retail.sql"));
    TestConnection c(db, false);
    c.database.setDatabaseName(locationByName(db, name));
    c.database.setWaitPolicy(WaitPolicy{.answerSeconds = kBound});
    qint64 elapsed = 0;
    const DatabaseError e = openError(c.database, elapsed);
    QVERIFY2(e.message().startsWith(message), qPrintable(e.message()));
    QVERIFY2(elapsed >= leastMs && elapsed < mostMs, qPrintable(QString::number(elapsed)));
    QVERIFY(!c.database.Connected());
}

void TestNameLookup::everyAddressOfTheNameIsTried_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message"); // empty: the query runs
    QTest::newRow("a silent IPv6 address first, then IPv4") << "servidor-duplo" << "";
    QTest::newRow("every address silent")
        << "servidor-mudo"
        << "O servidor servidor-mudo (porta %1) não respondeu em 3 segundos (endereços tentados: 2001:db8::77, "
           "2001:db8::78)";
}

void TestNameLookup::everyAddressOfTheNameIsTried()
{
    QFETCH(QString, name);
    QFETCH(QString, message);
    TestDatabase db(QStringLiteral("retail.sql"));
    AtTheStation station;
    QVERIFY2(station.entered(), strerror(errno));
    QuietProxy relay(TestServer::address(), g_serverNet);
    const QString port = relay.address().section(QLatin1Char('/'), 1);
    const QString path = db.location().section(QLatin1Char(':'), 1);
    TestConnection c(db, false);
    c.database.setDatabaseName(name + QLatin1Char('/') + port + QLatin1Char(':') + path);
    c.database.setWaitPolicy(WaitPolicy{.answerSeconds = kBound});
    if (!message.isEmpty()) {
        qint64 elapsed = 0;
        const DatabaseError e = openError(c.database, elapsed);
        QVERIFY2(e.message().startsWith(message.arg(port)), qPrintable(e.message()));
        QVERIFY2(elapsed >= kBound * 1000 - 200 && elapsed < (kBound + 4) * 1000, qPrintable(QString::number(elapsed)));
        return;
    }
    // The silent address costs the delay before the next one starts, not
    // the bound.
    QElapsedTimer clock;
    clock.start();
    try {
        c.database.Open();
    } catch (const DatabaseError& e) {
        QFAIL(qPrintable(e.message()));
    }
    QVERIFY2(clock.elapsed() < kBound * 1000, qPrintable(QString::number(clock.elapsed())));
    TIBQuery query(&c.database, &c.transaction);
    query.SQL.Add(QStringLiteral("select count(*) from produtos"));
    query.Open();
    QCOMPARE(query.Fields(0).AsString(), QStringLiteral("5"));
    query.Close();
    c.database.Close();
}

void TestNameLookup::programEndEndsTheWait_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("atTheStation"); // where the addresses are silent
    QTest::newRow("for the name servers") << "loja-sem-resposta" << false;
    QTest::newRow("for the connects to silent addresses") << "servidor-mudo" << true;
}

// The program's end, asked for on another thread half a second into a
// wait of 15 seconds, ends it at once.
void TestNameLookup::programEndEndsTheWait()
{
    QFETCH(QString, name);
    QFETCH(bool, atTheStation);
    TestDatabase db(QStringLiteral("retail.sql"));
    std::optional<AtTheStation> station;
    if (atTheStation) {
        station.emplace();
        QVERIFY2(station->entered(), strerror(errno));
    }
    TestConnection c(db, false);
    c.database.setDatabaseName(name + QStringLiteral(":") + db.location().section(QLatin1Char(':'), 1));
    c.database.setWaitPolicy(WaitPolicy{.answerSeconds = 15});
    std::thread ending([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        ProgramEnd::program().request();
    });
    qint64 elapsed = 0;
    const DatabaseError e = openError(c.database, elapsed);
    ending.join();
    forgetSessionEnding();
    QVERIFY2(e.message().startsWith(QStringLiteral("O programa está sendo encerrado")), qPrintable(e.message()));
    QVERIFY2(elapsed < 3000, qPrintable(QString::number(elapsed)));
}

// A network namespace for the station, made while this is the only thread:
// loopback, and the tun device whose route drops what it is sent. The
// process goes on in the server's namespace.
static QString isolateStationNetwork()
{
    g_serverNet = open("/proc/self/ns/net", O_RDONLY | O_CLOEXEC);
    if (g_serverNet < 0 || unshare(CLONE_NEWNET) != 0)
        return QStringLiteral("no network namespace of its own: %1").arg(strerror(errno));
    const int status = system("ip link set lo up && ip tuntap add mode tun dev t0 && "
                              "ip addr add 2001:db8::1/64 dev t0 nodad && ip link set t0 up");
    g_stationNet = open("/proc/self/ns/net", O_RDONLY | O_CLOEXEC);
    if (setns(g_serverNet, CLONE_NEWNET) != 0)
        return QStringLiteral("cannot go back to the server's network namespace: %1").arg(strerror(errno));
    if (status != 0 || g_stationNet < 0)
        return QStringLiteral("the station's network (lo, a tun device with 2001:db8::1) could not be made");
    return {};
}

// Before any thread exists and before the C library reads its resolver
// configuration: this process's own view of /etc/resolv.conf and /etc/hosts.
static QString isolateNameService(const QString& folder)
{
    QFile resolv(folder + QStringLiteral("/resolv.conf"));
    QFile hosts(folder + QStringLiteral("/hosts"));
    if (!resolv.open(QIODevice::WriteOnly) || !hosts.open(QIODevice::WriteOnly))
        return QStringLiteral("cannot write the resolver's files");
    for (const QByteArray& address : nameServers())
        resolv.write(QByteArray("nameserver ") + address + '\n');
    hosts.write("127.0.0.1 localhost\n127.0.0.1 servidor-da-loja\n"
                "2001:db8::77 servidor-duplo\n127.0.0.1 servidor-duplo\n"
                "2001:db8::77 servidor-mudo\n2001:db8::78 servidor-mudo\n");
    resolv.close();
    hosts.close();
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return QStringLiteral("no mount namespace of its own (this test runs as root): %1").arg(strerror(errno));
    if (mount(qPrintable(resolv.fileName()), "/etc/resolv.conf", nullptr, MS_BIND, nullptr) != 0
        || mount(qPrintable(hosts.fileName()), "/etc/hosts", nullptr, MS_BIND, nullptr) != 0)
        return QStringLiteral("cannot put the resolver's files in place: %1").arg(strerror(errno));
    return {};
}

int main(int argc, char** argv)
{
    QTemporaryDir folder;
    g_isolationError = isolateNameService(folder.path());
    if (g_isolationError.isEmpty())
        g_isolationError = isolateStationNetwork();
    QCoreApplication application(argc, argv);
    TestNameLookup test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_name_lookup.moc"
