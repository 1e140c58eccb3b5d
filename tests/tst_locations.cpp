/*
 * Checks, from tables of strings, how a database location is split into host and port and how a
 * malformed one is reported, with no server or connection involved. Each test function runs once
 * per row of its _data partner. The first pair exercises isPlainLocalPath and serverAddressOf, the
 * second locationFormProblem; the pairs share no state, so either table can grow alone.
 */
#include "db/net/ServerAddress.h"

#include <QtTest>

class TestLocations : public QObject {
    Q_OBJECT
private slots:
    void parse_data();
    void parse();
    void formThatCannotWork_data();
    void formThatCannotWork();
};

void TestLocations::parse_data()
{
    // Names and types must match the QFETCH lines in parse(), and each row streams its values in
    // this column order.
    QTest::addColumn<QString>("location");
    QTest::addColumn<bool>("remote");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("port");
    // Whether the embedded engine opens it, which checks no password.
    QTest::addColumn<bool>("localFile");
    QTest::newRow("host:path") << "servidor:/dados/LOJA.FDB" << true << "servidor" << "3050" << false;
    QTest::newRow("host:alias") << "192.168.0.10:loja" << true << "192.168.0.10" << "3050" << false;
    // Only the first colon separates: the one after C belongs to the server's own path.
    QTest::newRow("host/port:path") << "servidor/3051:C:\\Dados\\LOJA.FDB" << true << "servidor" << "3051" << false;
    // A service name stays in port as text; parse() expects portNumber() to turn it into 3050.
    QTest::newRow("host/service:path") << "servidor/gds_db:/x.fdb" << true << "servidor" << "gds_db" << false;
    // The brackets keep the address's own colons from being read as separators, and are not part
    // of the host.
    QTest::newRow("ipv6") << "[::1]/3055:/x.fdb" << true << "::1" << "3055" << false;
    QTest::newRow("url") << "inet://servidor:3052//dados/x.fdb" << true << "servidor" << "3052" << false;
    QTest::newRow("url without port") << "inet4://servidor/loja" << true << "servidor" << "3050" << false;
    QTest::newRow("unix path") << "/home/loja/demo.fdb" << false << "" << "" << true;
    QTest::newRow("unix path with colon") << "/home/loja/a:b.fdb" << false << "" << "" << true;
#ifdef Q_OS_WIN
    QTest::newRow("windows path") << "C:\\Dados\\LOJA.FDB" << false << "" << "" << true;
    QTest::newRow("one-letter host by its port") << "s/3050:/dados/LOJA.FDB" << true << "s" << "3050" << false;
#else
    // Linux's client has no drive letters: one letter is a host's name.
    QTest::newRow("one-letter host") << "s:/dados/LOJA.FDB" << true << "s" << "3050" << false;
#endif
    QTest::newRow("one-letter host by url") << "inet://s/LOJA" << true << "s" << "3050" << false;
    QTest::newRow("relative file") << "demo.fdb" << false << "" << "" << true;
    // Neither remote nor a local file: this row and the three after it expect both flags false, so
    // one flag cannot be derived from the other.
    QTest::newRow("named pipe") << "\\\\servidor\\loja" << false << "" << "" << false;
    QTest::newRow("named pipe to a path") << "\\\\servidor\\dados\\LOJA.FDB" << false << "" << "" << false;
    QTest::newRow("wnet url") << "wnet://servidor/dados/LOJA.FDB" << false << "" << "" << false;
    QTest::newRow("xnet url") << "xnet://loja" << false << "" << "" << false;
}

void TestLocations::parse()
{
    QFETCH(QString, location);
    QFETCH(bool, remote);
    QFETCH(QString, host);
    QFETCH(QString, port);
    QFETCH(bool, localFile);
    QCOMPARE(isPlainLocalPath(location), localFile);
    const ServerAddress address = serverAddressOf(location);
    QCOMPARE(address.remote, remote);
    // Rows that are not remote carry empty host and port only to fill the columns; they are not
    // compared.
    if (remote) {
        QCOMPARE(address.host, host);
        QCOMPARE(address.port, port);
        // The TCP port the probe and the wire capture use.
        QCOMPARE(address.portNumber(), port == QLatin1String("gds_db") ? quint16(3050) : port.toUShort());
    }
}

void TestLocations::formThatCannotWork_data()
{
    QTest::addColumn<QString>("location");
    QTest::addColumn<QString>("problem");   // the start of the message; empty: sound
    QTest::newRow("host:path") << "servidor:/dados/LOJA.FDB" << "";
    QTest::newRow("host/port:alias") << "servidor/3051:LOJA" << "";
    QTest::newRow("service name") << "servidor/gds_db:LOJA" << "";
    QTest::newRow("url") << "inet://servidor:3051/LOJA" << "";
    QTest::newRow("local file") << "/home/loja/demo.fdb" << "";
    QTest::newRow("named pipe") << "\\\\servidor\\dados\\LOJA.FDB" << "";
    QTest::newRow("no database") << "servidor:" << "O local \"servidor:\" não nomeia o banco de dados";
    QTest::newRow("no database after the port") << "servidor/3051:" << "O local \"servidor/3051:\" não nomeia";
    QTest::newRow("url without database") << "inet://servidor:3051/" << "O local \"inet://servidor:3051/\" não nomeia";
    // A port in words is not wrong in itself, since gds_db above is accepted; abc is refused.
    QTest::newRow("port not a number") << "127.0.0.1/abc:LOJA" << "O local \"127.0.0.1/abc:LOJA\" tem a porta \"abc\"";
    // Ports are 16-bit, so 65535 is the highest; 70000 would wrap to 4464 if merely truncated.
    QTest::newRow("port too large") << "servidor/70000:LOJA" << "O local \"servidor/70000:LOJA\" tem a porta \"70000\"";
    QTest::newRow("port zero") << "servidor/0:LOJA" << "O local \"servidor/0:LOJA\" tem a porta \"0\"";
    // Same shape as dados/LOJA.FDB below, but reported as a server lacking its database, not as an
    // incomplete path.
    QTest::newRow("server and port, no database") << "127.0.0.1/3062"
                                                  << "O local \"127.0.0.1/3062\" não nomeia o banco de dados";
    QTest::newRow("a bare name") << "x" << "O local \"x\" não é um caminho completo";
    // isPlainLocalPath accepts a relative file, as demo.fdb shows in the first table; the form
    // check still refuses it.
    QTest::newRow("a relative file") << "dados/LOJA.FDB" << "O local \"dados/LOJA.FDB\" não é um caminho completo";
    QTest::newRow("url port not a number") << "inet://servidor:x1/LOJA" << "O local \"inet://servidor:x1/LOJA\" tem a porta";
}

void TestLocations::formThatCannotWork()
{
    QFETCH(QString, location);
    QFETCH(QString, problem);
    const QString found = locationFormProblem(location);
    // Sound rows need their own branch: every string starts with the empty string, so startsWith
    // alone would pass whatever was reported.
    if (problem.isEmpty())
        QVERIFY2(found.isEmpty(), qPrintable(found));
    else
        QVERIFY2(found.startsWith(problem), qPrintable(found));
}

// No application object is created, so code tested here cannot rely on an event loop.
QTEST_APPLESS_MAIN(TestLocations)
#include "tst_locations.moc"
