// gondola-config check against retail databases on the private server.
#include "db/settings/PasswordStore.h"
#include "tests/support/ProcessExit.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestServer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <QtTest>
#include <algorithm>

#ifndef Q_OS_WIN
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

// check's lines after the server's: errors, warnings ("Aviso: ...") and
// the figures ("Tempo: ...").
struct Report {
    // Each list keeps its lines in the order check printed them, which lets a test compare errors
    // with an exact list. trial takes the "Inclusão de teste: " lines.
    QStringList errors, warnings, figures, trial;
};

// Sorts by the start of each line, and whatever no prefix claims falls into errors, so an
// unexpected line makes a comparison fail instead of passing unseen. The closing "Tudo certo" and
// the "Configuração: " line are dropped. The "Servidor: " line is not known here: callers take it
// off first, or it would count as an error.
Report split(const QStringList& lines)
{
    Report report;
    for (const QString& line : lines) {
        // Plain ASCII prefixes can be QLatin1String. The ones with ã or ç are QStringLiteral,
        // because QLatin1String would read each byte of their UTF-8 form as a character of its own
        // and match nothing.
        if (line.startsWith(QLatin1String("Aviso: ")))
            report.warnings << line;
        else if (line.startsWith(QLatin1String("Tempo: ")))
            report.figures << line;
        else if (line.startsWith(QStringLiteral("Inclusão de teste: ")))
            report.trial << line;
        else if (!line.startsWith(QLatin1String("Tudo certo")) && !line.startsWith(QStringLiteral("Configuração: ")))
            report.errors << line;
    }
    return report;
}

} // namespace

// Runs the real gondola-config as a child process and judges it by its exit code and printed
// lines. Most tests follow one path: build a TestDatabase, change it with SQL, store the
// connection with "set", run "check", then read m_output. The settings directory is shared by all
// the tests, so what one "set" stores stays until another replaces it, and a test that needs a
// particular location, user or role has to set it before "check".
class TestConfigCheck : public QObject {
    Q_OBJECT
private slots:
    // QtTest runs this before the other slots, and a failure here keeps them from running.
    void initTestCase();
    // QtTest pairs a slot with its _data slot by name: the rows are filled first, then the test
    // runs once for each row.
    void check_data();
    void check();
    void storedPasswordOutsideWin1252IsNeverPrinted();
    void noPasswordStored();
    void aStoppedServerInPortuguese();
    void aLocalFileWithNoEngine();
    void deploymentFaults_data();
    void deploymentFaults();
    void descriptionsTheConnectionCannotCarry();
    void wholeCatalogueIsRead();
    void productCodesTheListCannotHold();
    void progressOnlyAtATerminal();
    void aReadingTheServerCutSaysHowFarItGot();
    void rightsThroughARole();
    void trialAddition_data();
    void trialAddition();

private:
    // Returns the exit code and leaves the text in m_output, which the next call overwrites: read
    // it before running the program again.
    int runConfig(const QStringList& args, const QByteArray& input = {}, const QProcessEnvironment& extra = {});
    // Lives as long as the test object, so that a "check" finds what an earlier "set" process
    // wrote.
    QTemporaryDir m_config;
    // Standard output followed by standard error, with "\n" line ends, and without the
    // "Configuração: " line when the command was check.
    QString m_output;
    // The "Configuração: " line of the latest check that printed one. Other runs leave it as it
    // was, so it is meaningful only straight after a check.
    QString m_configuration;
};

void TestConfigCheck::initTestCase()
{
    // QFAIL and not QSKIP: without a server the run is reported as failed, not as passed with
    // nothing tested.
    if (!TestServer::available())
        QFAIL(TestServer::kMissing);
}

// Runs one command to its end. The steps depend on their order: the environment before the start,
// the input before the channel is closed, and the output once the process has ended.
int TestConfigCheck::runConfig(const QStringList& args, const QByteArray& input, const QProcessEnvironment& extra)
{
    QProcess process;
    // Built on the caller's own environment, since the child still needs such things as its
    // library paths.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_config.path());
    // Inserted last, so a value in extra wins over one inherited or set above;
    // aLocalFileWithNoEngine hands over its FIREBIRD directory this way.
    env.insert(extra);
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(GONDOLA_CONFIG_BIN), args);
    process.write(input);
    // Closing gives the child an end of input once the written bytes are delivered. With the
    // default empty input, a command that reads its standard input sees the end at once instead of
    // waiting until the time limit.
    process.closeWriteChannel();
    // QVERIFY and QFAIL leave with a bare return, which a function returning int cannot use.
    // qFatal ends the whole test program, so a hang costs the remaining tests too.
    if (!waitForExit(process, 60000))
        qFatal("%s", whyNotFinished(process).constData());
    // A Windows program ends its lines with "\r\n".
    m_output = QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError())
                   .replace(QLatin1String("\r\n"), QLatin1String("\n"));
    // check's first line, where each value came from: its own test reads it.
    if (args.value(0) == QLatin1String("check") && m_output.startsWith(QStringLiteral("Configuração: "))) {
        // Section 0 to 0 is the first line without its line end; section 1 onwards is the rest.
        // With "Configuração: x\nServidor: y\n", m_configuration gets the first line and m_output
        // becomes "Servidor: y\n". If nothing follows the first line, m_output ends up empty.
        m_configuration = m_output.section(QLatin1Char('\n'), 0, 0);
        m_output = m_output.section(QLatin1Char('\n'), 1);
    }
    return process.exitCode();
}

void TestConfigCheck::check_data()
{
    // change is the SQL run on a fresh retail.sql, and empty means none. asClerk picks the user
    // that connects. problems is the exact list of error lines in order, and an empty list stands
    // for exit code 0.
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("asClerk");
    QTest::addColumn<QStringList>("problems");
    QTest::newRow("good database") << "" << false << QStringList{};
    // check() relies on this spelling: it takes the table's name from the third word, and it
    // compares this row's whole text to know that GONDOLAS is gone.
    QTest::newRow("table missing") << "drop table GONDOLAS;" << false
                                   << QStringList{"Tabela GONDOLAS não encontrada."};
    // The SQL says barras and the message BARRAS: Firebird keeps unquoted names in upper case.
    // That is why check() looks for the name in the warnings without regard to case.
    QTest::newRow("barcode table missing") << "drop table barras;" << false
                                           << QStringList{"Tabela BARRAS não encontrada."};
    QTest::newRow("column missing") << "alter table produtos drop PRD_VENDA;" << false
                                    << QStringList{"Coluna PRODUTOS.PRD_VENDA não encontrada."};
    // Three SELECT rights and no INSERT, so exactly one line is expected. An extra complaint about
    // a table the clerk can read would fail the row.
    QTest::newRow("clerk may read but not insert")
        << "grant select on barras to GONDOLA_CLERK; grant select on produtos to GONDOLA_CLERK; "
           "grant select on GONDOLAS to GONDOLA_CLERK;" << true
        << QStringList{"O usuário não tem permissão de INSERT na tabela GONDOLAS: conceda-a com GRANT INSERT ON GONDOLAS TO GONDOLA_CLERK."};
    // The addition counts the product's rows before it inserts.
    QTest::newRow("clerk may insert but not count")
        << "grant select on barras to GONDOLA_CLERK; grant select on produtos to GONDOLA_CLERK; "
           "grant insert on GONDOLAS to GONDOLA_CLERK;"
        << true << QStringList{"O usuário não tem permissão de SELECT na tabela GONDOLAS: conceda-a com GRANT SELECT ON GONDOLAS TO GONDOLA_CLERK."};
    // The smallest set of grants with which check passes for the clerk; the two rows before it
    // each leave out one right on GONDOLAS.
    QTest::newRow("clerk with every right")
        << "grant select on barras to GONDOLA_CLERK; grant select on produtos to GONDOLA_CLERK; "
           "grant select, insert on GONDOLAS to GONDOLA_CLERK;"
        << true << QStringList{};
    // No grant names the clerk here: a right given to PUBLIC reaches every user, and check has to
    // count it as the clerk's own.
    QTest::newRow("rights through PUBLIC")
        << "grant select on barras to PUBLIC; grant select on produtos to PUBLIC; "
           "grant select, insert on GONDOLAS to PUBLIC;"
        << true << QStringList{};
    // One run reports all four missing rights instead of stopping at the first. The order counts,
    // as the lists are compared whole: BARRAS, PRODUTOS, then GONDOLAS for SELECT and for INSERT.
    QTest::newRow("clerk with nothing") << "" << true
                                        << QStringList{"O usuário não tem permissão de SELECT na tabela BARRAS: conceda-a com GRANT SELECT ON BARRAS TO GONDOLA_CLERK.",
                                                       "O usuário não tem permissão de SELECT na tabela PRODUTOS: conceda-a com GRANT SELECT ON PRODUTOS TO GONDOLA_CLERK.",
                                                       "O usuário não tem permissão de SELECT na tabela GONDOLAS: conceda-a com GRANT SELECT ON GONDOLAS TO GONDOLA_CLERK.",
                                                       "O usuário não tem permissão de INSERT na tabela GONDOLAS: conceda-a com GRANT INSERT ON GONDOLAS TO GONDOLA_CLERK."};
    // The server keeps the database open between the window's operations.
    QTest::newRow("linger") << "alter database set linger to 60;" << false << QStringList{};
    // DECFLOAT, NUMERIC(38,0) and TIMESTAMP WITH TIME ZONE came with Firebird 4, and an older
    // server would refuse the SQL itself. Where they exist, check has to pass with them in the
    // tables.
    if (TestServer::majorVersion() >= 4)
        QTest::newRow("Firebird 4 types in the tables")
            << "alter table produtos add PRD_CUSTO DECFLOAT(16); alter table produtos add PRD_EAN NUMERIC(38,0); "
               "alter table GONDOLAS add DIG_ENVIO TIMESTAMP WITH TIME ZONE;"
            << false << QStringList{};
}

// Tells the whole story of one row: the settings line, the server's line, the figures, the errors
// with the exit code, and last that check left GONDOLAS alone.
void TestConfigCheck::check()
{
    QFETCH(QString, change);
    QFETCH(bool, asClerk);
    QFETCH(QStringList, problems);
    // Built inside the test function, so each row starts from the script again and no row sees the
    // SQL of another.
    TestDatabase db(QStringLiteral("retail.sql"));
    if (!change.isEmpty())
        db.run(change + QStringLiteral(" commit;"));
    const QString user = asClerk ? TestServer::clerkUser() : TestServer::user();
    const QString password = asClerk ? TestServer::clerkPassword() : TestServer::password();
    // The password goes through standard input, ended by a newline, and not as an argument. It has
    // to be stored before check runs, as check gets none on its command line.
    QCOMPARE(runConfig({"set", "--location", db.location(), "--user", user, "--password-stdin"}, password.toUtf8() + "\n"), 0);

    const int exitCode = runConfig({"check"});
    QStringList lines = m_output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // First where each value came from, so that a support desk knows what
    // to change.
#ifdef Q_OS_WIN
    const QString ini = QDir::toNativeSeparators(qEnvironmentVariable("APPDATA") + QStringLiteral("/gondola/gondola.ini"));
#else
    // Below m_config because runConfig points XDG_CONFIG_HOME there.
    const QString ini = m_config.filePath(QStringLiteral("gondola/gondola.ini"));
#endif
    // %2 stands twice, as the location and the user both come from the same file, and arg fills
    // both places. "função nenhuma" holds only while no role is stored in the shared settings.
    QCOMPARE(m_configuration, QStringLiteral("Configuração: local %1 (de %2); usuário %3 (de %2); função nenhuma")
                                  .arg(db.location(), ini, user));
    // Then which server it reached.
    QVERIFY2(lines.value(0).startsWith(QStringLiteral("Servidor: Firebird %1.").arg(TestServer::majorVersion())),
             qPrintable(m_output));
    // Needed before split, which would file the server's line under errors. The list cannot be
    // empty here: value(0) of an empty list is an empty string, and the test above would already
    // have failed on it.
    lines.removeFirst();
    const Report report = split(lines);
    // The round trip and the lookup, then what a linger would save.
    QCOMPARE(report.figures.size(), 2);
    // Only the "linger" row sets a LINGER, of 60 seconds, so its line must name 60 s. For every
    // other row the line has to say that the database has none.
    QVERIFY2(report.figures.at(1).startsWith(change.contains(QLatin1String("linger"))
                                                 ? QStringLiteral("Tempo: o servidor mantém o banco aberto 60 s")
                                                 : QStringLiteral("Tempo: o banco não tem LINGER: ")),
             qPrintable(report.figures.at(1)));
    if (problems.isEmpty()) {
        QVERIFY2(report.errors.isEmpty(), qPrintable(m_output));
        QCOMPARE(exitCode, 0);
        // runConfig appends standard error after standard output, so with "Tudo certo" as the last
        // line nothing was written to the error stream after it either.
        QVERIFY2(lines.last().startsWith(QStringLiteral("Tudo certo")), qPrintable(m_output));
    } else {
        // The code is 1 however many problems there are: one for a missing table, four for "clerk
        // with nothing".
        QCOMPARE(exitCode, 1);
        QCOMPARE(report.errors, problems);
    }
    // A missing table is said once: no warning about its indexes or keys.
    if (change.startsWith(QLatin1String("drop table "))) {
        // For "drop table barras;" the third word, section 2 to 2, is "barras;", and chopped(1)
        // takes off the semicolon.
        const QString table = change.section(QLatin1Char(' '), 2, 2).chopped(1);
        for (const QString& warning : report.warnings)
            QVERIFY2(!warning.contains(table, Qt::CaseInsensitive), qPrintable(warning));
    }
    // Whole text, not a prefix: the barras row also drops a table but still has its GONDOLAS.
    const bool gondolasDropped = change == QLatin1String("drop table GONDOLAS;");
    // rdb$relations lists the tables of the database, so this count is 0 after the drop and 1
    // otherwise. It shows that check neither removes GONDOLAS nor creates it when it is missing.
    QCOMPARE(db.scalar(QStringLiteral("select count(*) from rdb$relations where rdb$relation_name = 'GONDOLAS';")),
             QString::number(gondolasDropped ? 0 : 1));
    // Counting the rows of a dropped table would be an SQL error, so the emptiness is asked only
    // where the table exists.
    if (!gondolasDropped)
        QCOMPARE(db.scalar(QStringLiteral("select count(*) from GONDOLAS;")), QStringLiteral("0"));
}

void TestConfigCheck::storedPasswordOutsideWin1252IsNeverPrinted()
{
    TestDatabase db(QStringLiteral("retail.sql"));
    // Without --password-stdin, set leaves the password out; the test then writes one itself under
    // user@location, the key check looks up.
    QCOMPARE(runConfig({"set", "--location", db.location(), "--user", TestServer::user()}), 0);
    // A wrong password with a character WIN1252 has not: the server's own refusal.
    PasswordStore::write(TestServer::user() + QLatin1Char('@') + db.location(), QStringLiteral("senhał-segredo"));
    QCOMPARE(runConfig({"check"}), 1);
    // What to do first, in Portuguese; the server's own text after it.
    const qsizetype said = m_output.indexOf(QStringLiteral("O servidor recusou o usuário e a senha guardados para %1")
                                                .arg(TestServer::user() + QLatin1Char('@') + db.location()));
    // The && stops at said < 0, so the second search never starts from -1. Asking for a position
    // greater than said proves the order: first what was refused, then the command that mends it.
    QVERIFY2(said >= 0 && m_output.indexOf(QStringLiteral("gondola-config set --password-stdin"), said) > said,
             qPrintable(m_output));
    QVERIFY2(m_output.indexOf(QStringLiteral("Your user name and password are not defined"), said) > said, qPrintable(m_output));
    // Two pieces are looked for, because a conversion could replace the ł and still print the
    // rest: "segredo" would show up even where the first search finds nothing.
    QVERIFY2(!m_output.contains(QStringLiteral("ł")) && !m_output.contains(QStringLiteral("segredo")),
             qPrintable(m_output));
}

void TestConfigCheck::noPasswordStored()
{
    TestDatabase db(QStringLiteral("retail.sql"));
    // set succeeds with no password given, so a missing one comes to light at check.
    QCOMPARE(runConfig({"set", "--location", db.location(), "--user", TestServer::user()}), 0);
    QCOMPARE(runConfig({"check"}), 1);
    // The form in which the messages name a stored password: user@location.
    const QString key = TestServer::user() + QLatin1Char('@') + db.location();
    // Said before it tries, and again in the refusal.
    QVERIFY2(m_output.contains(QStringLiteral("Aviso: Não há senha guardada para %1; a conexão vai sem senha.").arg(key)),
             qPrintable(m_output));
    // The second text differs from the warning above in its end, "e o servidor recusou": it shows
    // that check went on to try the connection and did not stop at the warning.
    QVERIFY2(m_output.contains(QStringLiteral("Não há senha guardada para %1, e o servidor recusou a conexão sem senha").arg(key)),
             qPrintable(m_output));
}

// A port where no Firebird listens: check says so in Portuguese first, as
// the window does, then the client's own text.
void TestConfigCheck::aStoppedServerInPortuguese()
{
    // set returns 0 although nothing answers at that port, so an unreachable location can be
    // stored, and the failure belongs to check. No TestDatabase is needed, as no connection is
    // made.
    QCOMPARE(runConfig({"set", "--location", "127.0.0.1/1:/dados/LOJA.FDB", "--user", TestServer::user(),
                        "--password-stdin"},
                       TestServer::password().toUtf8() + "\n"),
             0);
    QCOMPARE(runConfig({"check"}), 1);
    QVERIFY2(m_output.contains(QStringLiteral("Não foi possível conectar a 127.0.0.1/1:/dados/LOJA.FDB: O servidor do "
                                              "banco de dados não atendeu: o serviço do Firebird pode estar parado."))
                 && m_output.contains(QStringLiteral("Unable to complete network request")),
             qPrintable(m_output));
}

// A file of this computer, and a client that finds no embedded engine (a
// Firebird root whose providers are the network's only, as where the
// engine's package is not installed): the engine and its package named.
void TestConfigCheck::aLocalFileWithNoEngine()
{
#ifdef Q_OS_WIN
    // The program is then not run at all, and the row shows as skipped and not as passed.
    QSKIP("the Windows client opens no file itself: set refuses a plain path there");
#else
    // Has to outlive the check below: the directory is deleted when root goes out of scope, and
    // the client reads its configuration from there.
    QTemporaryDir root;
    QFile conf(root.filePath(QStringLiteral("firebird.conf")));
    // Port 1, where no server answers, whatever runs on this machine's 3050.
    QVERIFY(conf.open(QIODevice::WriteOnly) && conf.write("Providers = Remote, Loopback\nRemoteServicePort = 1\n") > 0);
    // Closed before the program starts, since QFile may still hold the lines in its buffer, and
    // the child would then find an empty configuration.
    conf.close();
    QProcessEnvironment noEngine;
    // FIREBIRD names the root directory in which the client library looks for firebird.conf.
    noEngine.insert(QStringLiteral("FIREBIRD"), root.path());
    // Runs without the changed root, unlike the check below, so only the check meets a client
    // without an engine.
    QCOMPARE(runConfig({"set", "--location", "/dados/LOJA.FDB", "--user", TestServer::user()}), 0);
    QCOMPARE(runConfig({"check"}, {}, noEngine), 1);
    QVERIFY2(m_output.contains(QStringLiteral("Não foi possível conectar a /dados/LOJA.FDB: O local do banco de dados "
                                              "\"/dados/LOJA.FDB\" é um arquivo deste computador, que o cliente "
                                              "Firebird só abre com o motor embutido, e o motor não foi encontrado: "
                                              "instale o pacote firebird3.0-server-core")),
             qPrintable(m_output));
#endif
}

void TestConfigCheck::deploymentFaults_data()
{
    QTest::addColumn<QString>("change");   // on retail.sql, with a unique key on GON_PRDCODIGO
    QTest::addColumn<bool>("legacyServer");
    // The exact error lines in order, unlike warnings, where the start of each line is enough.
    QTest::addColumn<QStringList>("errors");
    QTest::addColumn<QStringList>("warnings");   // each line's start, beyond the owner's
    QTest::addColumn<int>("dialect");
    const QString recreate = QStringLiteral("drop table GONDOLAS; create table GONDOLAS (GON_PRDCODIGO %1, GON_PRECO %2, "
                                            "GON_TIPO %3, DIG_USUARIO %4, DIG_DATAHORA %5, DIG_ESTACAO %6 %7);");
    // Fills the template column by column, so that a row changes one type and leaves the rest
    // ordinary. more goes in after the last column and therefore begins with a comma when it is
    // given.
    const auto gondolas = [&](const char* code, const char* price, const char* type, const char* user,
                              const char* when, const char* station, const char* more = "") {
        // The first arg call fills %1 to %6 in one pass; the second fills the lowest marker left,
        // %7. An empty more simply closes the column list after DIG_ESTACAO.
        return recreate.arg(QLatin1String(code), QLatin1String(price), QLatin1String(type), QLatin1String(user),
                            QLatin1String(when), QLatin1String(station))
            .arg(QString::fromLatin1(more));
    };
    // Begins with a space because it is appended to other SQL. A row with SQL of its own has to
    // append it, or check also warns that GON_PRDCODIGO has no unique key; a row without SQL gets
    // the same constraint from deploymentFaults().
    const QString unique = QStringLiteral(" alter table GONDOLAS add constraint UQ_GONDOLAS unique (GON_PRDCODIGO);");
    QTest::newRow("healthy") << QString() << false << QStringList{} << QStringList{} << 3;
    // Dialect 1 describes TIMESTAMP as DATE, and NUMERIC(15,2) as a double.
    QTest::newRow("healthy, dialect 1") << QString() << false << QStringList{} << QStringList{} << 1;
    // SMALLINT ends at 32767, while an INTEGER product code reaches 2147483647, so a code such as
    // 40000 could not be stored.
    QTest::newRow("code too narrow")
        << gondolas("SMALLINT", "DOUBLE PRECISION", "CHAR(1)", "VARCHAR(15)", "TIMESTAMP", "VARCHAR(20)") + unique
        << false << QStringList{"A coluna GONDOLAS.GON_PRDCODIGO é SMALLINT: não guarda todo código de produto inteiro (até 2147483647)."}
        << QStringList{} << 3;
    QTest::newRow("price as text")
        << gondolas("INTEGER", "VARCHAR(10)", "CHAR(1)", "VARCHAR(15)", "TIMESTAMP", "VARCHAR(20)") + unique << false
        << QStringList{"A coluna GONDOLAS.GON_PRECO é VARCHAR(10): o preço precisa de uma coluna numérica."} << QStringList{} << 3;
    // A price that drops its cents: every label would print it rounded.
    for (const char* price : {"INTEGER", "NUMERIC(9,1)", "SMALLINT", "BIGINT"}) {
        // The same word serves as column type and in the expected message, so check has to print
        // the type as it was declared. NUMERIC(9,1) belongs here as well: with one decimal, 4.99
        // is rounded to 5.0.
        QTest::newRow(qPrintable(QStringLiteral("price as %1").arg(QLatin1String(price))))
            << gondolas("INTEGER", price, "CHAR(1)", "VARCHAR(15)", "TIMESTAMP", "VARCHAR(20)") + unique << false
            << QStringList{QStringLiteral("A coluna GONDOLAS.GON_PRECO é %1: não guarda os centavos (4,99 seria gravado "
                                          "como 5), e toda etiqueta sairia com o preço arredondado. O preço precisa de "
                                          "duas casas decimais, como NUMERIC(15,2).").arg(QLatin1String(price))}
            << QStringList{} << 3;
    }
    // More decimals than needed lose nothing: 4.99 is kept as 4.990, so neither an error nor a
    // warning is due.
    QTest::newRow("price with three decimals")
        << gondolas("INTEGER", "NUMERIC(18,3)", "CHAR(1)", "VARCHAR(15)", "TIMESTAMP", "VARCHAR(20)") + unique << false
        << QStringList{} << QStringList{} << 3;
    // Four errors from one table, in column order. The lengths decide two of them: "DIGIADM" has 7
    // characters against 5, "SERVIDOR" 8 against 6. In dialect 3, which this row uses, DATE has no
    // time of day.
    QTest::newRow("type, user and station too short, entry time a date")
        << gondolas("INTEGER", "NUMERIC(15,2)", "SMALLINT", "VARCHAR(5)", "DATE", "CHAR(6)") + unique << false
        << QStringList{"A coluna GONDOLAS.GON_TIPO é SMALLINT: \"N\" precisa de uma coluna de texto.",
                       "A coluna GONDOLAS.DIG_USUARIO é VARCHAR(5): não cabe \"DIGIADM\" (7 caracteres).",
                       "A coluna GONDOLAS.DIG_DATAHORA é DATE: a data e a hora da inclusão precisam de uma coluna TIMESTAMP.",
                       "A coluna GONDOLAS.DIG_ESTACAO é CHAR(6): não cabe \"SERVIDOR\" (8 caracteres)."}
        << QStringList{} << 3;
    // Two added columns are NOT NULL, but only GON_LOJA is reported: GON_QTDE has a default, which
    // the server uses when an insert leaves the column out.
    QTest::newRow("a required column the addition does not fill")
        << gondolas("INTEGER", "DOUBLE PRECISION", "CHAR(1)", "VARCHAR(15)", "TIMESTAMP", "VARCHAR(20)",
                    ", GON_LOJA INTEGER NOT NULL, GON_QTDE INTEGER DEFAULT 1 NOT NULL") + unique
        << false
        << QStringList{"A coluna GONDOLAS.GON_LOJA é NOT NULL, sem valor padrão, e a inclusão não a preenche: toda inclusão falharia."}
        << QStringList{} << 3;
    // The same gap as in the row above, but with a trigger present it is a warning and not an
    // error. The "set term" pair lets the trigger's body hold semicolons without ending the
    // statement early.
    QTest::newRow("filled by a trigger, maybe")
        << gondolas("INTEGER", "DOUBLE PRECISION", "CHAR(1)", "VARCHAR(15)", "TIMESTAMP", "VARCHAR(20)",
                    ", GON_ID INTEGER NOT NULL") + unique +
               " create generator GEN_GONDOLAS; set term ^ ; create trigger TG_GONDOLAS_ID for GONDOLAS before insert "
               "as begin new.GON_ID = gen_id(GEN_GONDOLAS, 1); end^ set term ; ^"
        << false << QStringList{}
        << QStringList{"Aviso: a coluna GONDOLAS.GON_ID é NOT NULL, sem valor padrão, e a inclusão não a preenche: "
                       "só funciona se um gatilho a preencher.",
                       "Aviso: GONDOLAS tem gatilhos (TG_GONDOLAS_ID): cada inclusão os executa."} << 3;
    // Here the expected line has the table's name in lower case, "produtos.PRD_VENDA", unlike the
    // GONDOLAS lines; the comparison is exact, so the case counts.
    QTest::newRow("sale price as text")
        << "alter table produtos alter PRD_VENDA type VARCHAR(30);" + unique << false
        << QStringList{"A coluna produtos.PRD_VENDA é VARCHAR(30): o preço de venda precisa ser um número."} << QStringList{} << 3;
    // The constraint is left out on purpose of the row's name, so both warnings are due. The 7 is
    // the number of rows in retail.sql's barras.
    QTest::newRow("no barcode index, no unique key")
        << "drop index IX_BARRAS_BARRA;" << false << QStringList{}
        << QStringList{"Aviso: nenhum índice começa por barras.brr_barra: cada leitura percorre a tabela inteira (7 linhas).",
                       "Aviso: não há chave nem índice único em GONDOLAS.GON_PRDCODIGO"} << 3;
    // The delete leaves the barcodes of product 101 alone, a single row, and the message has to
    // turn to the singular: "1 linha".
    QTest::newRow("no barcode index, one barcode")
        << "drop index IX_BARRAS_BARRA; delete from barras where PRD_CODIGO <> 101;" + unique << false << QStringList{}
        << QStringList{"Aviso: nenhum índice começa por barras.brr_barra: cada leitura percorre a tabela inteira (1 linha)."} << 3;
    // A retail system's own tables under the names Gôndola reads, as views
    // (which cannot be indexed): what counts is the plan of the lookup.
    const QString views = QStringLiteral(
        "create table PRODUTO (ID integer not null primary key, NOME varchar(60), PRECO numeric(15,2)); "
        "create table PRODUTO_EAN (EAN varchar(20) not null, ID_PRODUTO integer not null); "
        "insert into PRODUTO select PRD_CODIGO, PRD_DESCRICAO, PRD_VENDA from produtos; "
        "insert into PRODUTO_EAN select brr_barra, PRD_CODIGO from barras; commit; "
        "drop table barras; drop table produtos; commit; "
        "create view produtos (PRD_CODIGO, PRD_DESCRICAO, PRD_VENDA) as select ID, NOME, PRECO from PRODUTO; "
        "create view barras (brr_barra, PRD_CODIGO) as select EAN, ID_PRODUTO from PRODUTO_EAN; %1");
    // Dropping barras also drops its own index, so the only one left on barcodes is IX_EAN, on the
    // table below the view. No warning is expected: check has to see through the view to that
    // index.
    QTest::newRow("views over the retail system's tables")
        << views.arg(QStringLiteral("create index IX_EAN on PRODUTO_EAN (EAN);")) + unique << false << QStringList{}
        << QStringList{} << 3;
    // The same views with %1 filled by nothing. The 7 rows reported are those copied into
    // PRODUTO_EAN before barras was dropped.
    QTest::newRow("views, their barcodes' table without an index")
        << views.arg(QString()) + unique << false << QStringList{}
        << QStringList{"Aviso: nenhum índice começa por barras.brr_barra: cada leitura percorre a tabela inteira (7 linhas)."}
        << 3;
    // The one row on the legacy server: the old login and the unencrypted connection are warnings,
    // and check still exits with 0.
    QTest::newRow("old login, no wire encryption") << unique << true << QStringList{}
                                                   << QStringList{"Aviso: a conexão com o servidor não é criptografada",
                                                                  "Aviso: o servidor aceitou o login antigo (Legacy_Auth)"} << 3;
}

void TestConfigCheck::deploymentFaults()
{
    QFETCH(QString, change);
    QFETCH(bool, legacyServer);
    QFETCH(QStringList, errors);
    QFETCH(QStringList, warnings);
    QFETCH(int, dialect);
    TestDatabase db(QStringLiteral("retail.sql"), legacyServer ? TestDatabase::Engine::LegacyServer : TestDatabase::Engine::Server,
                    dialect);
    // A row with no SQL of its own gets the unique key here; otherwise "healthy" would draw the
    // warning about a missing key.
    db.run((change.isEmpty() ? QStringLiteral("alter table GONDOLAS add constraint UQ_GONDOLAS unique (GON_PRDCODIGO);") : change)
           + QStringLiteral(" commit;"));
    // The user's name is the same on both servers, but the password is not.
    const QString password = legacyServer ? TestServer::legacyPassword() : TestServer::password();
    QCOMPARE(runConfig({"set", "--location", db.location(), "--user", TestServer::user(), "--password-stdin"},
                       password.toUtf8() + "\n"), 0);
    const int exitCode = runConfig({"check"});
    QStringList lines = m_output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QVERIFY2(lines.value(0).startsWith(QStringLiteral("Servidor: Firebird")), qPrintable(m_output));
    lines.removeFirst();
    const Report report = split(lines);
    // Only errors move the exit code: a row with warnings alone still expects 0.
    QCOMPARE(exitCode, errors.isEmpty() ? 0 : 1);
    QCOMPARE(report.errors, errors);
    // The owner of the tables is told, always: the tests connect as it.
    QStringList expected = warnings;
    expected << QStringLiteral("Aviso: a conexão entra como %1 (dono das tabelas)").arg(TestServer::user());
    // The sizes are compared first, because the loop below only proves that each expected warning
    // is there; the count is what keeps out a warning the row does not expect.
    QCOMPARE(report.warnings.size(), expected.size());
    for (const QString& start : expected)
        QVERIFY2(std::any_of(report.warnings.begin(), report.warnings.end(),
                             [&](const QString& line) { return line.startsWith(start); }),
                 qPrintable(start + QStringLiteral("\n---\n") + m_output));
    QCOMPARE(report.figures.size(), 2);
    // The figures change from run to run, so only their form is tested: the round trip with one
    // decimal after a comma, the lookup in whole milliseconds, as in "0,4 ms" and "12 ms". The ^
    // and $ leave no room for other text on the line.
    QVERIFY2(QRegularExpression(QStringLiteral("^Tempo: uma ida e volta ao servidor, [0-9]+,[0-9] ms; uma consulta como "
                                               "a janela a faz \\(conectar, consultar, desconectar\\), [0-9]+ ms\\.$"))
                 .match(report.figures.first())
                 .hasMatch(),
             qPrintable(report.figures.first()));
    // Read-only: nothing was written.
    QCOMPARE(db.scalar(QStringLiteral("select count(*) from GONDOLAS;")), QStringLiteral("0"));
}

// In a UTF8 database, descriptions with characters WIN1252 has not: every
// lookup of those products fails, and check names them.
void TestConfigCheck::descriptionsTheConnectionCannotCarry()
{
    // Only the character set differs from the usual database. With UTF8 the columns can store
    // characters that the WIN1252 connection cannot carry.
    TestDatabase db(QStringLiteral("retail.sql"), TestDatabase::Engine::Server, 3, QStringLiteral("UTF8"));
    // 中 and ✓, as UTF-8 bytes, whatever the script's own connection carries.
    db.run(QStringLiteral("alter table GONDOLAS add constraint UQ_GONDOLAS unique (GON_PRDCODIGO); "
                          "update produtos set PRD_DESCRICAO = 'Chá ' || _UTF8 x'E4B8AD' where PRD_CODIGO = 101; "
                          "update produtos set PRD_DESCRICAO = 'Feito ' || _UTF8 x'E29C93' where PRD_CODIGO = 104; "
                          "commit;"));
    QCOMPARE(runConfig({"set", "--location", db.location(), "--user", TestServer::user(), "--password-stdin"},
                       TestServer::password().toUtf8() + "\n"), 0);
    QCOMPARE(runConfig({"check"}), 1);
    // mid(1) drops the server's line, as removeFirst does elsewhere, but gives an empty list where
    // there is no output.
    const Report report = split(m_output.split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(1));
    // One line for both products, with their codes in ascending order. The 5 counts products and
    // not barcodes, of which retail.sql's barras has 7.
    QCOMPARE(report.errors,
             QStringList{QStringLiteral("2 produtos (101, 104) têm na descrição um caractere que a conexão (WIN1252) "
                                        "não pode levar (lidos os 5 produtos com código de barras): a janela não "
                                        "consegue mostrá-los nem incluí-los na lista. Corrija essas descrições no "
                                        "cadastro.")});
    QVERIFY2(!m_output.contains(QStringLiteral("Tudo certo")), qPrintable(m_output));

    // Mended, check passes.
    db.run(QStringLiteral("update produtos set PRD_DESCRICAO = 'Chá verde' where PRD_CODIGO = 101; "
                          "update produtos set PRD_DESCRICAO = 'Feito' where PRD_CODIGO = 104; commit;"));
    // The location and password from the set above are still stored, so the second check needs no
    // new set.
    QCOMPARE(runConfig({"check"}), 0);
    QVERIFY2(m_output.contains(QStringLiteral("Tudo certo")), qPrintable(m_output));
}

// Every product with a barcode is read, however large the catalogue: a bad
// description past the 500 000th is found, and with exactly 500 000 there
// is nothing left unread to warn of.
void TestConfigCheck::wholeCatalogueIsRead()
{
    // Starts with no script, as the test makes its own tables below.
    TestDatabase db(QString(), TestDatabase::Engine::Server, 3, QStringLiteral("UTF8"));
    // The commit after the tables lets the block that follows use them. lpad pads each number to
    // 13 digits, so product 1 gets the barcode "0000000000001" and no two products share one.
    db.run(QStringLiteral(
        "create table produtos (PRD_CODIGO integer not null primary key, PRD_DESCRICAO varchar(60), "
        "PRD_VENDA numeric(15,2)); create table barras (brr_barra varchar(20) not null, PRD_CODIGO integer not null); "
        "create table GONDOLAS (GON_PRDCODIGO integer, GON_PRECO double precision, GON_TIPO char(1), "
        "DIG_USUARIO varchar(15), DIG_DATAHORA timestamp, DIG_ESTACAO varchar(20)); commit; "
        "set term ^ ; execute block as declare i integer = 1; begin while (i <= 500000) do begin "
        "insert into produtos values (:i, 'Produto ' || :i, 2.5); insert into barras values (lpad(:i, 13, '0'), :i); "
        "i = i + 1; end end^ set term ; ^ commit; "
        "create index IX_BARRAS_BARRA on barras (brr_barra); "
        "alter table GONDOLAS add constraint UQ_GONDOLAS unique (GON_PRDCODIGO); commit;"));
    QCOMPARE(runConfig({"set", "--location", db.location(), "--user", TestServer::user(), "--password-stdin"},
                       TestServer::password().toUtf8() + "\n"), 0);
    QCOMPARE(runConfig({"check"}), 0);
    // The search text stops at "lid", so that it matches both "lidos" and "lidas".
    QVERIFY2(m_output.contains(QStringLiteral("Tudo certo")) && !m_output.contains(QStringLiteral("não foram lid")),
             qPrintable(m_output));

    // Adds one product past the 500 000 already there, with the description that cannot be
    // carried. A reading that stopped at 500 000 would miss it and still print "Tudo certo".
    db.run(QStringLiteral("insert into produtos values (500001, 'Chá ' || _UTF8 x'E4B8AD', 3); "
                          "insert into barras values ('7890000500001', 500001); commit;"));
    QCOMPARE(runConfig({"check"}), 1);
    // Singular this time, with one product named, and the count is 500.001: all the earlier
    // products plus the new one, with the Portuguese thousands separator.
    QVERIFY2(m_output.contains(QStringLiteral("O produto 500001 tem na descrição um caractere que a conexão (WIN1252) "
                                              "não pode levar (lidos os 500.001 produtos com código de barras)")),
             qPrintable(m_output));
    QVERIFY2(!m_output.contains(QStringLiteral("Tudo certo")), qPrintable(m_output));
}

// Product codes kept as text: those that are not integers cannot go to
// GONDOLAS, and check names them before the first scan; with a row on the
// list, every other step still reports (no conversion error of its own).
void TestConfigCheck::productCodesTheListCannotHold()
{
    TestDatabase db(QStringLiteral("retail_text_codes.sql"));
    db.run(QStringLiteral("alter table GONDOLAS add constraint UQ_GONDOLAS unique (GON_PRDCODIGO); commit;"));
    QCOMPARE(runConfig({"set", "--location", db.location(), "--user", TestServer::user(), "--password-stdin"},
                       TestServer::password().toUtf8() + "\n"), 0);
    // The third product has an integer code and is not named. 12.5 is a number but not a whole
    // one, so being numeric is not enough. The text is only the start of check's line, hence
    // contains below.
    const QString named = QStringLiteral("2 produtos (12.5, A12) têm um código que não é um número inteiro (lidos os 3 "
                                         "produtos com código de barras): GONDOLAS.GON_PRDCODIGO só guarda inteiros");
    QCOMPARE(runConfig({"check"}), 1);
    QVERIFY2(m_output.contains(named), qPrintable(m_output));
    // A row on the list gives a comparison of GON_PRDCODIGO, an integer, with the text codes
    // something to work on. Firebird raises a conversion error when it has to turn 'A12' into a
    // number.
    db.run(QStringLiteral("insert into GONDOLAS (GON_PRDCODIGO, GON_PRECO, GON_TIPO) values (77, 1, 'N'); commit;"));
    QCOMPARE(runConfig({"check"}), 1);
    QVERIFY2(m_output.contains(named) && !m_output.contains(QStringLiteral("conversion error")), qPrintable(m_output));
    QVERIFY2(m_output.contains(QStringLiteral("Tempo: uma ida e volta")), qPrintable(m_output));

    // Mended in the catalogue, check passes, its trial addition included.
    db.run(QStringLiteral("update barras set PRD_CODIGO = '9' where PRD_CODIGO = 'A12'; "
                          "update produtos set PRD_CODIGO = '9' where PRD_CODIGO = 'A12'; "
                          "delete from barras where PRD_CODIGO = '12.5'; commit;"));
    // 12.5 only lost its barcode and stays in produtos. check still passes, since the products it
    // reads are those with a barcode. A12 became 9 in both tables, so its barcode still leads to a
    // product.
    QCOMPARE(runConfig({"check"}), 0);
    QVERIFY2(m_output.contains(QStringLiteral("Inclusão de teste: o produto")) && m_output.contains(QStringLiteral("Tudo certo")),
             qPrintable(m_output));
}

namespace {

// A catalogue of products with barcodes: PRODUTO and PRODUTO_EAN, and the
// names Gôndola reads as views over them (slow: each description waits
// that many milliseconds of the server's clock).
QString catalogueOfViews(int products, int slowMs)
{
    // Meant for a database that already has barras, produtos and GONDOLAS, as retail.sql makes: it
    // drops the first two and alters the third. %1 is the number of products, %2 the wait in
    // milliseconds, and %3 either NOME or DEVAGAR(NOME), so the function is created in both cases
    // but used only when slowMs is above 0. Its loop casts 'NOW' each time round to read the clock
    // afresh; CURRENT_TIMESTAMP would not advance within the call, and the loop would not end.
    return QStringLiteral(
               "create table PRODUTO (ID integer not null primary key, NOME varchar(60), PRECO numeric(15,2)); "
               "create table PRODUTO_EAN (EAN varchar(20) not null, ID_PRODUTO integer not null); commit; "
               "set term ^ ; "
               "create function DEVAGAR (t varchar(60)) returns varchar(60) as declare started timestamp; begin "
               "started = cast('NOW' as timestamp); "
               "while (datediff(millisecond from started to cast('NOW' as timestamp)) < %2) do started = started; "
               "return t; end^ "
               "execute block as declare i integer = 1; begin while (i <= %1) do begin "
               "insert into PRODUTO values (:i, 'Produto ' || :i, 2.5); "
               "insert into PRODUTO_EAN values (lpad(:i, 13, '0'), :i); i = i + 1; end end^ "
               "set term ; ^ commit; "
               "create index IX_EAN on PRODUTO_EAN (EAN); drop table barras; drop table produtos; commit; "
               "create view produtos (PRD_CODIGO, PRD_DESCRICAO, PRD_VENDA) as select ID, %3, PRECO from PRODUTO; "
               "create view barras (brr_barra, PRD_CODIGO) as select EAN, ID_PRODUTO from PRODUTO_EAN; "
               "alter table GONDOLAS add constraint UQ_GONDOLAS unique (GON_PRDCODIGO); commit;")
        .arg(products)
        .arg(slowMs)
        .arg(slowMs > 0 ? QStringLiteral("DEVAGAR(NOME)") : QStringLiteral("NOME"));
}

} // namespace

// The long reading says how far it got, at a terminal (the error stream
// there), and nothing of it goes to the pipe that takes the findings.
void TestConfigCheck::progressOnlyAtATerminal()
{
#ifdef Q_OS_WIN
    QSKIP("a pseudo-terminal is POSIX's; a Windows console cannot be read from a test under Wine");
#else
    TestDatabase db(QStringLiteral("retail.sql"));
    // 60 000 products at 20 000 a part give three progress messages; 0 keeps the views fast.
    db.run(catalogueOfViews(60000, 0));
    QCOMPARE(runConfig({"set", "--location", db.location(), "--user", TestServer::user(), "--password-stdin"},
                       TestServer::password().toUtf8() + "\n"), 0);
    // findings[0] is the end to read from, findings[1] the end to write to.
    int findings[2];
    QCOMPARE(pipe(findings), 0);
    int terminal = -1;
    // Prepared before the fork, so that the child has little to do between fork and exec.
    const QByteArray config = m_config.path().toUtf8();
    // forkpty gives the child a new pseudo-terminal as its standard input, output and error, and
    // hands the parent the other end in terminal.
    const pid_t child = forkpty(&terminal, nullptr, nullptr, nullptr);
    QVERIFY(child >= 0);
    if (child == 0) {
        // Only standard output moves to the pipe. Standard error stays on the terminal, and this
        // split is what the test is about.
        dup2(findings[1], STDOUT_FILENO);
        setenv("XDG_CONFIG_HOME", config.constData(), 1);
        execl(GONDOLA_CONFIG_BIN, "gondola-config", "check", static_cast<char*>(nullptr));
        // Reached only if execl failed. _exit leaves without the cleanup of the copied test
        // process, and the code 127 then fails the exit check below.
        _exit(127);
    }
    // The parent's copy of the writing end has to go: while any copy is open, reading the pipe
    // never reports its end, and the loop would run for its full minute.
    close(findings[1]);
    QByteArray atTerminal, inPipe;
    QElapsedTimer clock;
    clock.start();
    // Both streams are read in turn within one loop, because a child whose terminal or pipe is
    // full blocks until someone reads it. It ends when both have closed, or after 60 seconds.
    for (bool open[2] = {true, true}; (open[0] || open[1]) && clock.elapsed() < 60000;) {
        pollfd ready[2] = {{terminal, POLLIN, 0}, {findings[0], POLLIN, 0}};
        // 0 means nothing came within a second, and a negative value an interrupted or failed
        // call; either way the loop's clock decides whether to go on.
        if (poll(ready, 2, 1000) <= 0)
            continue;
        char buffer[4096];
        for (int i = 0; i < 2; ++i) {
            // POLLHUP and POLLERR count too, since they may be all that arrives once the child has
            // gone; the read below then fetches what is left or finds the end. A stream already
            // closed keeps reporting them and is passed over.
            if (!open[i] || !(ready[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            const ssize_t got = read(ready[i].fd, buffer, sizeof buffer);
            // A pipe ends with 0, but on Linux a terminal whose other side has closed gives -1, so
            // both count as the end.
            if (got <= 0)
                open[i] = false;
            else
                (i == 0 ? atTerminal : inPipe).append(buffer, got);
        }
    }
    int status = 0;
    // Its streams closed: it ends now, or it hangs.
    QElapsedTimer ending;
    ending.start();
    pid_t ended = 0;
    // With WNOHANG, waitpid returns 0 while the child still runs, so this asks every 20 ms for up
    // to 10 seconds instead of blocking without limit.
    while ((ended = waitpid(child, &status, WNOHANG)) == 0 && ending.elapsed() < 10000)
        QThread::msleep(20);
    if (ended == 0) {
        // After the kill, the second waitpid blocks until the child is gone and collects it, so
        // that no zombie process remains.
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        QFAIL("check did not end within a minute");
    }
    close(terminal);
    close(findings[0]);
    // WEXITSTATUS has a meaning only for a normal exit, so WIFEXITED is asked first; a child ended
    // by a signal fails here.
    QVERIFY2(WIFEXITED(status) && WEXITSTATUS(status) == 0, inPipe.constData());
    const QString shown = QString::fromUtf8(atTerminal);
    // The first part and the last: 20.000 shows that the progress comes during the reading, 60.000
    // that it goes on to the end.
    QVERIFY2(shown.contains(QStringLiteral("Lendo os produtos com código de barras: 20.000 lidos"))
                 && shown.contains(QStringLiteral("60.000 lidos")),
             qPrintable(shown));
    const QString found = QString::fromUtf8(inPipe);
    QVERIFY2(found.contains(QStringLiteral("Tudo certo")) && !found.contains(QStringLiteral("Lendo")), qPrintable(found));
#endif
}

// A reading so slow that the server passes the connection's bound within
// one part of it (each description 1 ms, 20 000 a part): check says which
// reading it was, how far it got and what speeds it, never that the
// network failed, and the findings of the other steps still come.
void TestConfigCheck::aReadingTheServerCutSaysHowFarItGot()
{
    TestDatabase db(QStringLiteral("retail.sql"));
    // The first part alone takes at least 20 000 × 1 ms = 20 seconds, past the 15 seconds the
    // message names. The reading is therefore cut before any part is complete, which is why check
    // reports 0 products.
    db.run(catalogueOfViews(21000, 1));
    QCOMPARE(runConfig({"set", "--location", db.location(), "--user", TestServer::user(), "--password-stdin"},
                       TestServer::password().toUtf8() + "\n"), 0);
    QCOMPARE(runConfig({"check"}), 1);
    QVERIFY2(m_output.contains(QStringLiteral("A leitura dos produtos com código de barras (descrições) não terminou: "
                                              "parou depois de 0 produtos"))
                 && m_output.contains(QStringLiteral("o servidor levou mais de 15 segundos para ler os 20.000 produtos "
                                                     "seguintes"))
                 && m_output.contains(QStringLiteral("chave de produtos.PRD_CODIGO")),
             qPrintable(m_output));
    QVERIFY2(!m_output.contains(QStringLiteral("Verifique")) && !m_output.contains(QStringLiteral("Tudo certo")),
             qPrintable(m_output));
    // Both lines come from other steps of check: the failed reading is one more error and does not
    // end the run.
    QVERIFY2(m_output.contains(QStringLiteral("Aviso: a conexão entra como"))
                 && m_output.contains(QStringLiteral("Tempo: uma ida e volta")),
             qPrintable(m_output));
}

// Stores grant the rights to a role, and the role to each clerk: they count
// once the connection names the role, and a role not granted is said.
void TestConfigCheck::rightsThroughARole()
{
    TestDatabase db(QStringLiteral("retail.sql"));
    db.run(QStringLiteral("create role ETIQUETADOR; create role OUTRA; grant select on barras to ETIQUETADOR; "
                          "grant select on produtos to ETIQUETADOR; grant select, insert on GONDOLAS to ETIQUETADOR; "
                          "grant ETIQUETADOR to GONDOLA_CLERK; commit;"));
    QCOMPARE(runConfig({"set", "--location", db.location(), "--user", TestServer::clerkUser(), "--password-stdin"},
                       TestServer::clerkPassword().toUtf8() + "\n"), 0);
    // The clerk has been granted ETIQUETADOR, but Firebird counts a role's rights only when the
    // connection names the role, and the settings name none yet.
    QCOMPARE(runConfig({"check"}), 1);
    QVERIFY2(m_output.contains(QStringLiteral("O usuário não tem permissão de SELECT na tabela BARRAS: conceda-a com GRANT SELECT ON BARRAS TO GONDOLA_CLERK.")), qPrintable(m_output));

    // set with --role alone leaves the rest in place: the check below connects with the location,
    // user and password stored earlier.
    QCOMPARE(runConfig({"set", "--role", "ETIQUETADOR"}), 0);
    QCOMPARE(runConfig({"show"}), 0);
    QVERIFY2(m_output.contains(QStringLiteral("função: ETIQUETADOR")), qPrintable(m_output));
    QCOMPARE(runConfig({"check"}), 0);
    // The leading "\n" asks for "Tudo certo" at the start of a line.
    QVERIFY2(m_output.contains(QStringLiteral("\nTudo certo")) && m_output.contains(QStringLiteral("Inclusão de teste")),
             qPrintable(m_output));

    // OUTRA exists, but it holds no rights and was not granted to the clerk.
    QCOMPARE(runConfig({"set", "--role", "OUTRA"}), 0);
    QCOMPARE(runConfig({"check"}), 1);
    QVERIFY2(m_output.contains(QStringLiteral("O usuário GONDOLA_CLERK não recebeu a função OUTRA, e as permissões dela "
                                              "não valem: conceda-a com GRANT OUTRA TO GONDOLA_CLERK.")),
             qPrintable(m_output));
    // The rights are the role's: its GRANT is the advice, not the rights'.
    QVERIFY2(m_output.contains(QStringLiteral("O usuário não tem permissão de SELECT na tabela BARRAS: a função OUTRA, "
                                              "com que a conexão entra, não foi concedida a ele; conceda-a com GRANT "
                                              "OUTRA TO GONDOLA_CLERK."))
                 && !m_output.contains(QStringLiteral("GRANT SELECT ON BARRAS")),
             qPrintable(m_output));

    // An empty name clears the stored role. The settings directory is shared, so without this the
    // trialAddition rows that follow would connect with OUTRA.
    QCOMPARE(runConfig({"set", "--role", ""}), 0);
    QCOMPARE(runConfig({"show"}), 0);
    QVERIFY2(m_output.contains(QStringLiteral("função: (nenhuma)")), qPrintable(m_output));
    // Two of the checks above ran without a usable role and one made its trial addition; after all
    // of them GONDOLAS is still empty.
    QCOMPARE(db.scalar(QStringLiteral("select count(*) from GONDOLAS;")), QStringLiteral("0"));
}

void TestConfigCheck::trialAddition_data()
{
    QTest::addColumn<QString>("change");   // on retail.sql, as the owner
    QTest::addColumn<QStringList>("error");   // the parts of the one error line; none: a clean run
    QTest::addColumn<QString>("warning");   // the start of the trial's own warning; empty: none
    // The clerk has exactly the rights docs/deploying.md names.
    const QString clerkRights = QStringLiteral("grant select on barras to GONDOLA_CLERK; grant select on produtos to "
                                               "GONDOLA_CLERK; grant select, insert on GONDOLAS to GONDOLA_CLERK;");
    // The trigger draws the id with the rights of the user who inserts, so the clerk needs a right
    // on the generator besides those on the tables.
    const QString idByGenerator = QStringLiteral(
        "alter table GONDOLAS add GON_ID integer; create generator GEN_GONDOLAS; set term ^ ; create trigger "
        "TG_GONDOLAS_ID for GONDOLAS before insert as begin new.GON_ID = gen_id(GEN_GONDOLAS, 1); end^ set term ; ^ ");
    // An after insert trigger that writes to a second table. The name AUDITORIA in the SQL also
    // tells trialAddition() to look at that table at the end.
    const QString audit = QStringLiteral(
        "create table AUDITORIA (QUANDO timestamp, PRODUTO integer); set term ^ ; create trigger TG_GONDOLAS_AUDITORIA "
        "for GONDOLAS after insert as begin insert into AUDITORIA values (current_timestamp, new.GON_PRDCODIGO); end^ "
        "set term ; ^ ");
    // The three parts stand in the same error line: what is wrong, the GRANT that mends it, and
    // the server's own words.
    QTest::newRow("an id from a generator, no USAGE")
        << clerkRights + idByGenerator
        << QStringList{"falta uma permissão", "GRANT USAGE ON GENERATOR GEN_GONDOLAS TO GONDOLA_CLERK",
                       "no permission for USAGE access to GENERATOR GEN_GONDOLAS"} << QString();
    QTest::newRow("an id from a generator, USAGE granted")
        << clerkRights + idByGenerator + QStringLiteral("grant usage on generator GEN_GONDOLAS to GONDOLA_CLERK;")
        << QStringList{} << QString();
    QTest::newRow("an audit trigger writes where the clerk may not")
        << clerkRights + audit << QStringList{"GRANT INSERT ON AUDITORIA TO GONDOLA_CLERK"} << QString();
    QTest::newRow("an audit trigger, INSERT granted")
        << clerkRights + audit + QStringLiteral("grant insert on AUDITORIA to GONDOLA_CLERK;") << QStringList{} << QString();
    // The trial row carries 'N' in GON_TIPO, which is not among 'P', 'G' and 'E', so the
    // constraint refuses it for every product.
    QTest::newRow("a CHECK the row fails")
        << clerkRights + QStringLiteral("alter table GONDOLAS add constraint CK_TIPO check (GON_TIPO in ('P','G','E'));")
        << QStringList{"restrição CHECK", "Operation violates CHECK constraint"} << QString();
    QTest::newRow("a foreign key the row passes")
        << clerkRights + QStringLiteral("grant references on produtos to GONDOLA_CLERK; alter table GONDOLAS add "
                                        "constraint FK_PRODUTO foreign key (GON_PRDCODIGO) references produtos;")
        << QStringList{} << QString();
    // A trigger that refuses some products only: the second product tried
    // shows the refusal depends on the row, not on every addition.
    const QString refuseWhen = QStringLiteral(
        "create exception EX_FORA_DE_LINHA 'Produto fora de linha'; set term ^ ; create trigger TG_GONDOLAS_LINHA for "
        "GONDOLAS before insert as begin if (%1) then exception EX_FORA_DE_LINHA; end^ set term ; ^ "
        "grant usage on exception EX_FORA_DE_LINHA to GONDOLA_CLERK;");
    // Only 101 is refused; 102 goes through, so this is a warning and the run is still clean. The
    // USAGE grant inside refuseWhen matters: without it the clerk could be stopped for lack of a
    // right on the exception instead of by the exception itself.
    QTest::newRow("a trigger refuses one product")
        << clerkRights + refuseWhen.arg(QStringLiteral("new.GON_PRDCODIGO = 101")) << QStringList{}
        << QStringLiteral("Aviso: na inclusão de teste, GONDOLAS recusou o produto 101 e aceitou o produto 102: a recusa "
                          "depende do produto");
    // 1 = 1 holds for every row, so the second product fails as well, and the refusal becomes an
    // error that names both.
    QTest::newRow("a trigger refuses every product")
        << clerkRights + refuseWhen.arg(QStringLiteral("1 = 1"))
        << QStringList{"As inclusões de teste dos produtos 101 e 102 em GONDOLAS falharam", "EX_FORA_DE_LINHA",
                       "Produto fora de linha"}
        << QString();
#ifndef Q_OS_WIN
    // The text after the grants is an SQL comment that serves as a mark: trialAddition() looks for
    // it at the very end of change, so nothing may be added after it.
    QTest::newRow("a read-only database") << clerkRights + QStringLiteral("-- read only")
                                          << QStringList{"somente para leitura", "gfix -mode read_write"} << QString();
#endif
}

// check runs the window's own insert and rolls it back: it fails exactly
// where every Confirmar would, for whatever reason of the database, and it
// leaves GONDOLAS and every table a trigger writes as they were.
void TestConfigCheck::trialAddition()
{
    QFETCH(QString, change);
    QFETCH(QStringList, error);
    QFETCH(QString, warning);
    TestDatabase db(QStringLiteral("retail.sql"));
    db.run(change + QStringLiteral(" commit;"));
    const bool readOnly = change.endsWith(QLatin1String("-- read only"));
    // Switches the database with Firebird's gfix tool, as the owner. True only if gfix ended
    // within 30 seconds with code 0, so a failed switch stops the test instead of letting it judge
    // the wrong state.
    const auto gfix = [&](const char* mode) {
        QProcess process;
        process.start(QStringLiteral("gfix"), {"-mode", QLatin1String(mode), "-user", TestServer::user(), "-password",
                                               TestServer::password(), db.location()});
        return process.waitForFinished(30000) && process.exitCode() == 0;
    };
    // Comes after db.run, because the grants could not be written to a read-only database.
    if (readOnly)
        QVERIFY(gfix("read_only"));
    QCOMPARE(runConfig({"set", "--location", db.location(), "--user", TestServer::clerkUser(), "--password-stdin"},
                       TestServer::clerkPassword().toUtf8() + "\n"), 0);
    const int exitCode = runConfig({"check"});
    // Put back before the first comparison: a failing one leaves the function at once, and the
    // database would otherwise stay read-only.
    if (readOnly)
        QVERIFY(gfix("read_write"));
    const Report report = split(m_output.split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(1));
    if (error.isEmpty()) {
        QCOMPARE(exitCode, 0);
        QCOMPARE(report.errors, QStringList{});
        // One line even where the first product was refused and a second one tried.
        QCOMPARE(report.trial.size(), 1);
        // Counts only the trial's own warning. With an empty warning the lambda matches nothing,
        // so the count is 0, and other warnings, whatever they say, are not judged here.
        const qsizetype warned = std::count_if(report.warnings.begin(), report.warnings.end(), [&](const QString& line) {
            return !warning.isEmpty() && line.startsWith(warning);
        });
        QVERIFY2(warned == (warning.isEmpty() ? 0 : 1), qPrintable(m_output));
        // trimmed takes off the final line end; with it, the last section would be an empty
        // string.
        QVERIFY2(m_output.trimmed().section(QLatin1Char('\n'), -1).startsWith(QStringLiteral("Tudo certo")),
                 qPrintable(m_output));
    } else {
        QCOMPARE(exitCode, 1);
        // One cause gives one line: the refused trial must not be reported a second time by
        // another step.
        QCOMPARE(report.errors.size(), 1);
        for (const QString& part : error)
            QVERIFY2(report.errors.first().contains(part), qPrintable(part + QStringLiteral("\n---\n") + m_output));
        QVERIFY2(!m_output.contains(QStringLiteral("Tudo certo")), qPrintable(m_output));
    }
    // Holds for the clean rows too, where the insert did succeed: the row is gone because check
    // rolled it back.
    QCOMPARE(db.scalar(QStringLiteral("select count(*) from GONDOLAS;")), QStringLiteral("0"));
    // The trigger wrote in the transaction of the insert, so the rollback has to empty this table
    // as well. Nothing is asked of GEN_GONDOLAS, as a generator does not go back when a
    // transaction does.
    if (change.contains(QLatin1String("AUDITORIA")))
        QCOMPARE(db.scalar(QStringLiteral("select count(*) from AUDITORIA;")), QStringLiteral("0"));
}

// Builds a main with a QCoreApplication, so the test runs without a display. The .moc file has to
// be included below because the class with Q_OBJECT is declared in this .cpp and not in a header.
QTEST_GUILESS_MAIN(TestConfigCheck)
#include "tst_config_check.moc"
