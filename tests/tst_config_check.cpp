// gondola-config check against retail databases on the private server.
#include "PasswordStore.h"
#include "TestDatabase.h"
#include "TestServer.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

class TestConfigCheck : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void check_data();
    void check();
    void storedPasswordOutsideWin1252IsNeverPrinted();
    void noPasswordStored();

private:
    int runConfig(const QStringList& args, const QByteArray& input = {});
    QTemporaryDir m_config;
    QString m_output;
};

void TestConfigCheck::initTestCase()
{
    if (!TestServer::available())
        QFAIL(TestServer::kMissing);
}

int TestConfigCheck::runConfig(const QStringList& args, const QByteArray& input)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_config.path());
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(GONDOLA_CONFIG_BIN), args);
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(60000))
        qFatal("gondola-config did not finish");
    // A Windows program ends its lines with "\r\n".
    m_output = QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError())
                   .replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return process.exitCode();
}

void TestConfigCheck::check_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("asClerk");
    QTest::addColumn<QStringList>("problems");
    QTest::newRow("good database") << "" << false << QStringList{};
    QTest::newRow("table missing") << "drop table GONDOLAS;" << false
                                   << QStringList{"Tabela GONDOLAS não encontrada."};
    QTest::newRow("column missing") << "alter table produtos drop PRD_VENDA;" << false
                                    << QStringList{"Coluna PRODUTOS.PRD_VENDA não encontrada."};
    QTest::newRow("clerk may read but not insert")
        << "grant select on barras to GONDOLA_CLERK; grant select on produtos to GONDOLA_CLERK; "
           "grant select on GONDOLAS to GONDOLA_CLERK;" << true
        << QStringList{"O usuário não tem permissão de INSERT na tabela GONDOLAS."};
    // The addition counts the product's rows before it inserts.
    QTest::newRow("clerk may insert but not count")
        << "grant select on barras to GONDOLA_CLERK; grant select on produtos to GONDOLA_CLERK; "
           "grant insert on GONDOLAS to GONDOLA_CLERK;"
        << true << QStringList{"O usuário não tem permissão de SELECT na tabela GONDOLAS."};
    QTest::newRow("clerk with every right")
        << "grant select on barras to GONDOLA_CLERK; grant select on produtos to GONDOLA_CLERK; "
           "grant select, insert on GONDOLAS to GONDOLA_CLERK;"
        << true << QStringList{};
    QTest::newRow("rights through PUBLIC")
        << "grant select on barras to PUBLIC; grant select on produtos to PUBLIC; "
           "grant select, insert on GONDOLAS to PUBLIC;"
        << true << QStringList{};
    QTest::newRow("clerk with nothing") << "" << true
                                        << QStringList{"O usuário não tem permissão de SELECT na tabela BARRAS.",
                                                       "O usuário não tem permissão de SELECT na tabela PRODUTOS.",
                                                       "O usuário não tem permissão de SELECT na tabela GONDOLAS.",
                                                       "O usuário não tem permissão de INSERT na tabela GONDOLAS."};
    if (TestServer::majorVersion() >= 4)
        QTest::newRow("Firebird 4 types in the tables")
            << "alter table produtos add PRD_CUSTO DECFLOAT(16); alter table produtos add PRD_EAN NUMERIC(38,0); "
               "alter table GONDOLAS add DIG_ENVIO TIMESTAMP WITH TIME ZONE;"
            << false << QStringList{};
}

void TestConfigCheck::check()
{
    QFETCH(QString, change);
    QFETCH(bool, asClerk);
    QFETCH(QStringList, problems);
    TestDatabase db(QStringLiteral("retail.sql"));
    if (!change.isEmpty())
        db.run(change + QStringLiteral(" commit;"));
    const QString user = asClerk ? TestServer::clerkUser() : TestServer::user();
    const QString password = asClerk ? TestServer::clerkPassword() : TestServer::password();
    QCOMPARE(runConfig({"set", "--location", db.location(), "--user", user, "--password-stdin"}, password.toUtf8() + "\n"), 0);

    const int exitCode = runConfig({"check"});
    QStringList lines = m_output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // First, which server it reached.
    QVERIFY2(lines.value(0).startsWith(QStringLiteral("Servidor: Firebird %1.").arg(TestServer::majorVersion())),
             qPrintable(m_output));
    lines.removeFirst();
    if (problems.isEmpty()) {
        QCOMPARE(exitCode, 0);
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.first().startsWith(QStringLiteral("Tudo certo")), qPrintable(m_output));
    } else {
        QCOMPARE(exitCode, 1);
        QCOMPARE(lines, problems);
    }
    QCOMPARE(db.scalar(QStringLiteral("select count(*) from rdb$relations where rdb$relation_name = 'GONDOLAS';")),
             QString::number(change.startsWith(QLatin1String("drop")) ? 0 : 1));
    if (!change.startsWith(QLatin1String("drop")))
        QCOMPARE(db.scalar(QStringLiteral("select count(*) from GONDOLAS;")), QStringLiteral("0"));
}

void TestConfigCheck::storedPasswordOutsideWin1252IsNeverPrinted()
{
    TestDatabase db(QStringLiteral("retail.sql"));
    QCOMPARE(runConfig({"set", "--location", db.location(), "--user", TestServer::user()}), 0);
    // A wrong password with a character WIN1252 has not: the server's own refusal.
    PasswordStore::write(TestServer::user() + QLatin1Char('@') + db.location(), QStringLiteral("senhał-segredo"));
    QCOMPARE(runConfig({"check"}), 1);
    QVERIFY2(m_output.contains(QStringLiteral("Your user name and password are not defined")), qPrintable(m_output));
    QVERIFY2(!m_output.contains(QStringLiteral("ł")) && !m_output.contains(QStringLiteral("segredo")),
             qPrintable(m_output));
}

void TestConfigCheck::noPasswordStored()
{
    TestDatabase db(QStringLiteral("retail.sql"));
    QCOMPARE(runConfig({"set", "--location", db.location(), "--user", TestServer::user()}), 0);
    QCOMPARE(runConfig({"check"}), 1);
    const QString key = TestServer::user() + QLatin1Char('@') + db.location();
    // Said before it tries, and again in the refusal.
    QVERIFY2(m_output.contains(QStringLiteral("Aviso: Não há senha guardada para %1; a conexão vai sem senha.").arg(key)),
             qPrintable(m_output));
    QVERIFY2(m_output.contains(QStringLiteral("Não há senha guardada para %1, e o servidor recusou a conexão sem senha").arg(key)),
             qPrintable(m_output));
}

QTEST_GUILESS_MAIN(TestConfigCheck)
#include "tst_config_check.moc"
