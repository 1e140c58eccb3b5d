// The connection settings: the INI file, the credential store (a real
// Secret Service on a private D-Bus session on Linux, the Credential
// Manager on Windows) and gondola-config.
#include "base/DatabaseError.h"
#include "db/net/ServerAddress.h"
#include "db/settings/ConnectionSettings.h"
#include "db/settings/PasswordStore.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>

#ifdef Q_OS_WIN
#include <windows.h>
#include <wincred.h>
#else
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#endif

namespace {

#ifdef Q_OS_WIN
// A constant, not only a macro, so that tests can branch on it with a plain if and QSKIP at run
// time, and both branches are compiled on both platforms.
constexpr bool kSecretService = false;
#else
constexpr bool kSecretService = true;
#endif
// The reason QSKIP prints for tests that need a D-Bus session to break, lock or restart, none of
// which has a counterpart in the Windows build.
constexpr const char* kNoSecretService =
    "the Secret Service is Linux's; on Windows passwordLivesInTheCredentialManager runs instead";

// Where gondola-config and the suite find the INI file.
QString expectedIniPath(const QTemporaryDir& config)
{
#ifdef Q_OS_WIN
    // APPDATA comes with backslashes. They are turned into forward slashes because
    // roundTripKeepsPasswordOutOfTheFile compares this path with iniPath() as plain text: C:\x
    // becomes C:/x/gondola/gondola.ini.
    Q_UNUSED(config);
    return QDir::fromNativeSeparators(qEnvironmentVariable("APPDATA")) + QStringLiteral("/gondola/gondola.ini");
#else
    // Holds once initTestCase has put this directory into XDG_CONFIG_HOME.
    return config.filePath(QStringLiteral("gondola/gondola.ini"));
#endif
}

} // namespace

// Qt Test calls the private slots in the order declared here, initTestCase first, and runs a slot
// once for each row of its _data partner. The slots share one INI file and one credential store,
// and many leave their values behind. A test that depends on a starting state therefore writes it
// first, mostly through storedSettings or writeFile, instead of counting on what ran before it.
class TestSettings : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void roundTripKeepsPasswordOutOfTheFile();
    void missingSettingsSayHowToConfigure_data();
    void missingSettingsSayHowToConfigure();
    void configTool();
    void configToolRefusesBadArguments_data();
    void configToolRefusesBadArguments();
    void configToolRefusesALocationThatCannotWork();
    void pipedPasswordEndingInABlankIsStoredAsGiven();
    void configToolSetChangesNothingWhenThePasswordFails_data();
    void configToolSetChangesNothingWhenThePasswordFails();
    void configToolSaysWhenNoPasswordIsStored_data();
    void configToolSaysWhenNoPasswordIsStored();
    void configToolKeepsOnlyTheConfiguredPassword();
    void configToolReadsThePasswordWithoutEchoAtATerminal_data();
    void configToolReadsThePasswordWithoutEchoAtATerminal();
    void configToolHelpAndNothingConfigured();
    void namedPipeLocationSendsThePassword();
    void passwordCopiesAreWiped();
    void credentialStoreNotRunning();
    void credentialStoreThatNeverAnswers_data();
    void credentialStoreThatNeverAnswers();
    void aSilentReadHoldsNoLaterRead();
    void lockedStoreIsReportedAsLocked();
    void storeRestartedUnderARunningProgram();
    void passwordLivesInTheCredentialManager();
    void configToolRefusesAPlainPathOnWindows();
    void fileWrittenByHandIsReadAsWritten_data();
    void fileWrittenByHandIsReadAsWritten();
    void setReplacesTheValueWhereItStands_data();
    void setReplacesTheValueWhereItStands();
    void hostileValuesComeBackAsGiven();
    void settingsForEveryUserOfTheMachine();
    void unsetLetsTheMachinesValueCount();
    void setWithoutACredentialStore();
    void groupPolicyWinsOverTheFiles();

private:
    // Runs gondola-config to its end and returns the finished process, so callers read the exit
    // code from the result and the text from m_output and m_stdout. The next call overwrites both
    // strings, so check them before running again. The default environment is taken anew at each
    // call and so carries the XDG variables that initTestCase sets.
    QProcess* runConfig(const QStringList& args, const QByteArray& input = {},
                        const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment());
    // Stands in for the user's configuration directory on Linux. Qt deletes it with its contents
    // when the test object goes.
    QTemporaryDir m_config;
    // The same for the machine-wide directory, kept apart from m_config so that a test can tell
    // which of the two files a value came from.
    QTemporaryDir m_machineConfig;
    // Standard output followed by standard error of the last runConfig. The two are joined end to
    // end, not in the order in which they were printed.
    QString m_output;
    // Standard output alone, for checks that a text went there and not to standard error.
    QString m_stdout;
};

namespace {

// The session keyring, as a desktop's screen lock or a user would leave it.
void lockKeyring()
{
    // A QVERIFY or QCOMPARE that fails in a helper such as this marks the running test as failed
    // and returns from the helper alone; the calling test carries on with its next line.
    QProcess lock;
    // With --print-reply dbus-send waits for the service's answer and fails when that is an error.
    // An exit code of 0 therefore means that the service has handled the Lock call, not just that
    // the message was sent.
    lock.start(QStringLiteral("dbus-send"),
               {"--session", "--print-reply", "--dest=org.freedesktop.secrets", "/org/freedesktop/secrets",
                "org.freedesktop.Secret.Service.Lock", "array:objpath:/org/freedesktop/secrets/collection/login"});
    QVERIFY(lock.waitForFinished(10000));
    QCOMPARE(lock.exitCode(), 0);
}

// A new keyring daemon takes over the bus name and unlocks the same keyring.
void restartKeyring()
{
    QProcess daemon;
    daemon.start(QStringLiteral("gnome-keyring-daemon"), {"--replace", "--unlock", "--components=secrets"});
    // --unlock takes the keyring's password from standard input up to its end, so the channel has
    // to be closed after the write or the daemon would go on waiting for more.
    daemon.write(qgetenv("GONDOLA_TEST_KEYRING_PASSWORD"));
    daemon.closeWriteChannel();
    QVERIFY(daemon.waitForFinished(10000));
    QCOMPARE(daemon.exitCode(), 0);
    // The process started above can finish before the new daemon answers on the bus. Reading a key
    // that no test stores until the reply is "no password" shows that the store is reachable and
    // unlocked; a caller that went on earlier could meet the gap between the two daemons.
    QTRY_VERIFY_WITH_TIMEOUT(PasswordStore::read(QStringLiteral("gondola-probe@nowhere")) == std::nullopt, 10000);
}

// The usual starting point: an INI file with a location and a user, and a password stored under
// the key made of both, ETIQUETAS@servidor:/dados/LOJA.FDB. The location names a server on
// purpose, since a plain local path needs no password. The returned settings let a test ask for
// the old key after a command has changed the file.
ConnectionSettings storedSettings(const QString& password)
{
    ConnectionSettings settings;
    settings.location = QStringLiteral("servidor:/dados/LOJA.FDB");
    settings.user = QStringLiteral("ETIQUETAS");
    settings.save();
    settings.storePassword(password);
    return settings;
}

} // namespace

void TestSettings::initTestCase()
{
    // When initTestCase fails, Qt Test runs none of the other slots, so a missing session gives
    // this one message instead of a failure in each test that touches the store.
    if (kSecretService && qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        QFAIL("no D-Bus session with a Secret Service: run the tests with tools/test");
    QVERIFY(m_config.isValid());
    // Windows has no way to move gondola-config's folder: the suite runs in
    // a Wine prefix of its own (tools/wine-test) and starts from no file.
    if (!kSecretService)
        QFile::remove(ConnectionSettings::iniPath());
    // Set in this process's own environment, so that the ConnectionSettings calls made here and
    // the gondola-config processes started later resolve to the same file.
    qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8());
    // The machine's file of this suite's own, never /etc/xdg.
    if (kSecretService)
        qputenv("XDG_CONFIG_DIRS", m_machineConfig.path().toUtf8());
    // On Windows the machine's file is not redirected and could remain from an earlier run. Its
    // values would fill in whatever a test leaves out of the user's file, and the check in
    // configToolRefusesALocationThatCannotWork that no such file exists would fail.
    QFile::remove(ConnectionSettings::iniPath(SettingsScope::AllUsers));
}


void TestSettings::roundTripKeepsPasswordOutOfTheFile()
{
    // Writes with one object and reads with another, so the values compared below have been
    // through the file and the credential store. Location and user are saved first; the password
    // goes separately and must not show up in the file.
    ConnectionSettings settings;
    settings.location = QStringLiteral("servidor-loja/3051:/dados/LOJA.FDB");
    settings.user = QStringLiteral("ETIQUETAS");
    settings.save();
    const QString password = QStringLiteral("s3nh@-Forte-ção");
    settings.storePassword(password);

    QCOMPARE(ConnectionSettings::iniPath(), expectedIniPath(m_config));
    const ConnectionSettings loaded = ConnectionSettings::load();
    QCOMPARE(loaded.location, settings.location);
    QCOMPARE(loaded.user, settings.user);
    QVERIFY(loaded.hasPassword());
    // The order is part of what is checked: user first, password second, character set third.
    // Other tests rely on it when they take the password entry with at(1).
    QCOMPARE(loaded.connectionParams(),
             (QStringList{"user_name=ETIQUETAS", "password=" + password, "lc_ctype=WIN1252"}));

    QFile ini(ConnectionSettings::iniPath());
    QVERIFY(ini.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(ini.readAll());
    QVERIFY(text.contains(QStringLiteral("servidor-loja")));
    // The search is for the plain ASCII start of the password. The accented letters further on
    // could be written in an escaped form, and a search for the whole text would then miss them.
    QVERIFY2(!text.contains(QStringLiteral("s3nh")), "the password is in the INI file");

    // Another user on the same location has no password: it connects with none.
    ConnectionSettings other = loaded;
    // Changing the user alone changes the key, from ETIQUETAS@... to OUTRO@..., so the password
    // stored for the first user must not be handed to the second.
    other.user = QStringLiteral("OUTRO");
    QVERIFY(!other.hasPassword());
    QCOMPARE(other.connectionParams().at(1), QStringLiteral("password="));
}

void TestSettings::missingSettingsSayHowToConfigure_data()
{
    // The third column is the exact wording that names what is absent, including the "e" that
    // joins the two names when both are.
    QTest::addColumn<QString>("location");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("missing");
    QTest::newRow("nothing") << "" << "" << "o local do banco de dados e o usuário";
    QTest::newRow("no user") << "srv:/x.fdb" << "" << "o usuário";
    QTest::newRow("no location") << "" << "ETIQUETAS" << "o local do banco de dados";
}

void TestSettings::missingSettingsSayHowToConfigure()
{
    QFETCH(QString, location);
    QFETCH(QString, user);
    QFETCH(QString, missing);
    ConnectionSettings settings;
    settings.location = location;
    settings.user = user;
    try {
        // Expected to throw before it returns anything. Reaching the next line means that a
        // connection would have been tried with half its settings.
        settings.connectionParams();
        QFAIL("incomplete settings accepted");
    } catch (const DatabaseError& e) {
        // The parentheses in the pattern make the match exact. For the row "no user" it looks for
        // "(falta o usuário)", which the longer "(falta o local do banco de dados e o usuário)"
        // does not contain.
        QVERIFY2(e.message().contains(QStringLiteral("não está configurada (falta %1)").arg(missing)),
                 qPrintable(e.message()));
        QVERIFY(e.message().contains(QStringLiteral("gondola-config set")));
    }
}

QProcess* TestSettings::runConfig(const QStringList& args, const QByteArray& input, const QProcessEnvironment& env)
{
    // Owned by the test object, so callers can use the returned pointer without deleting it; the
    // processes pile up until the suite ends.
    auto* process = new QProcess(this);
    process->setProcessEnvironment(env);
    process->start(QStringLiteral(GONDOLA_CONFIG_BIN), args);
    // The input is followed by an end of file even when it is empty. A command that reads a
    // password from standard input thus sees the end at once instead of waiting until the time
    // limit.
    process->write(input);
    process->closeWriteChannel();
    // False both when the program could not be started and when it ran longer than 30 s. QVERIFY
    // cannot be used here, as it returns without a value and this function must return a pointer,
    // so the whole suite is aborted.
    if (!process->waitForFinished(30000))
        qFatal("gondola-config did not finish");
    // Lines as Linux ends them: Windows' text mode ends them with \r\n.
    m_stdout = QString::fromUtf8(process->readAllStandardOutput()).remove(QLatin1Char('\r'));
    // Only the standard output had its carriage returns taken out. A test that compares whole
    // lines of standard error has to remove them itself, as configToolRefusesBadArguments does.
    m_output = m_stdout + QString::fromUtf8(process->readAllStandardError());
    return process;
}

void TestSettings::configTool()
{
    // Sets through one process, shows through a second and loads in this one, so what is compared
    // has been written to the file and the store and not merely kept in memory.
    const QString password = QStringLiteral("outra-Senha-987");
    QProcess* set = runConfig({"set", "--location", "127.0.0.1/3050:/dados/DEMO.FDB", "--user", "CAIXA",
                               "--password-stdin"},
                              password.toUtf8() + "\n");
    QCOMPARE(set->exitCode(), 0);
    // Checked on both output streams: neither a confirmation nor a message may repeat what was
    // piped in.
    QVERIFY2(!m_output.contains(password), qPrintable(m_output));

    QProcess* show = runConfig({"show"});
    QCOMPARE(show->exitCode(), 0);
    QVERIFY2(m_output.contains(QStringLiteral("local: 127.0.0.1/3050:/dados/DEMO.FDB")), qPrintable(m_output));
    QVERIFY(m_output.contains(QStringLiteral("usuário: CAIXA")));
    QVERIFY(m_output.contains(QStringLiteral("senha: guardada no cofre de credenciais")));
    QVERIFY2(!m_output.contains(password), "gondola-config show printed the password");

    const ConnectionSettings loaded = ConnectionSettings::load();
    // An exact comparison, which also shows that the line end sent after the password was taken as
    // its terminator and not stored with it.
    QCOMPARE(loaded.connectionParams().at(1), QStringLiteral("password=") + password);
}

void TestSettings::configToolRefusesBadArguments_data()
{
    // Each row is a mistake in the command line itself, which gives exit code 2. Values that are
    // well formed but cannot work give 1 and are tested in
    // configToolRefusesALocationThatCannotWork.
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("wrong");   // the first line
    QTest::newRow("none") << QStringList{} << "falta o comando: show, set, check ou forget";
    QTest::newRow("unknown command") << QStringList{"apagar"} << "comando desconhecido: apagar";
    QTest::newRow("show with more") << QStringList{"show", "extra"} << "show não recebe argumentos (veio extra)";
    QTest::newRow("set without values") << QStringList{"set"}
                                        << "set precisa de ao menos uma destas: --location, --user, --role, --unset, --password-stdin";
    QTest::newRow("option without value") << QStringList{"set", "--location"} << "falta o valor de --location";
    QTest::newRow("unknown option") << QStringList{"set", "--bogus", "x"} << "opção desconhecida: --bogus";
    // A user made of one blank counts as empty. An empty --role is different:
    // unsetLetsTheMachinesValueCount passes one and expects success.
    QTest::newRow("empty user") << QStringList{"set", "--user", " "} << "o valor de --user está vazio";
    QTest::newRow("set with a bare word") << QStringList{"set", "--user", "CAIXA", "LOJA"}
                                          << "set não recebe argumentos (veio LOJA)";
    QTest::newRow("a switch given a value") << QStringList{"set", "--all-users=sim", "--user", "CAIXA"}
                                            << "--all-users não recebe valor";
    QTest::newRow("show with an option") << QStringList{"show", "--user", "CAIXA"} << "opção desconhecida: --user";
}

// What was wrong, then where the forms are: two lines, not the whole usage.
void TestSettings::configToolRefusesBadArguments()
{
    QFETCH(QStringList, args);
    QFETCH(QString, wrong);
    // Taken from whatever the earlier tests left. The point is that it stays the same, not which
    // value it has; rows such as "set with a bare word" carry a valid --user that must not be
    // written.
    const ConnectionSettings before = ConnectionSettings::load();
    QProcess* process = runConfig(args);
    QCOMPARE(process->exitCode(), 2);
    // A script that captures the standard output of a wrong call gets nothing, so it cannot take
    // the error text for a result.
    QCOMPARE(m_stdout, QString());
    // Compares the complete list of non-empty lines, so an additional line fails the row just as a
    // missing one does. Since standard output was empty, both lines are known to come from
    // standard error.
    QCOMPARE(m_output.remove(QLatin1Char('\r')).split(QLatin1Char('\n'), Qt::SkipEmptyParts),
             (QStringList{QStringLiteral("gondola-config: ") + wrong,
                          QStringLiteral("As formas de uso estão em: gondola-config --help")}));
    QCOMPARE(ConnectionSettings::load().user, before.user);
}

void TestSettings::configToolRefusesALocationThatCannotWork()
{
    // The password is part of the starting state, because a refused set must leave the credential
    // store as it was, just like the file.
    const ConnectionSettings settings = storedSettings(QStringLiteral("senha-anterior"));
    // Four ways to be wrong: a server with no database after the colon, a port that is no number,
    // a server and port with no colon after them, and a bare name that is no full path. Writing
    // std::pair out turns the literals, which are arrays of different lengths, into const char*
    // pairs of one type, as the braced list needs.
    for (const auto& [location, why] : {std::pair{"servidor:", "não nomeia o banco de dados"},
                                        std::pair{"127.0.0.1/abc:LOJA", "tem a porta \"abc\""},
                                        std::pair{"127.0.0.1/3062", "depois do servidor e da porta vem \":\""},
                                        std::pair{"x", "não é um caminho completo"}}) {
        // The valid --user is there to prove that nothing is written in part: a command that
        // stored the user before it checked the location would fail the comparison below.
        QCOMPARE(runConfig({"set", "--location", QLatin1String(location), "--user", "OUTRO"})->exitCode(), 1);
        QVERIFY2(m_output.contains(QString::fromUtf8(why)) && m_output.contains(QStringLiteral("Nada foi alterado")),
                 qPrintable(m_output));
        QCOMPARE(ConnectionSettings::load().location, settings.location);
        QCOMPARE(ConnectionSettings::load().user, settings.user);
        QCOMPARE(PasswordStore::read(settings.passwordKey()), std::optional<QString>(QStringLiteral("senha-anterior")));
        // For every user too, though this user's own location is the one in
        // effect here (the MSI's LOCATION= runs this).
        QCOMPARE(runConfig({"set", "--all-users", "--location", QLatin1String(location)})->exitCode(), 1);
        QVERIFY2(m_output.contains(QString::fromUtf8(why)), qPrintable(m_output));
        // Not even an empty file may be left, since the location has to be checked before the
        // machine's file is created.
        QVERIFY(!QFile::exists(ConnectionSettings::iniPath(SettingsScope::AllUsers)));
    }
}

void TestSettings::pipedPasswordEndingInABlankIsStoredAsGiven()
{
    // Only the line end closes the password: "com espaço \n" must be stored as "com espaço ", with
    // its last blank. Trimming it would store a different password from the one given, and the
    // login would fail later.
    const ConnectionSettings settings = storedSettings(QStringLiteral("senha-anterior"));
    QCOMPARE(runConfig({"set", "--password-stdin"}, "com espaço \n")->exitCode(), 0);
    QCOMPARE(PasswordStore::read(settings.passwordKey()), std::optional<QString>(QStringLiteral("com espaço ")));
    // Only cmd sends the blank before its pipe: only there is the tip of use.
#ifdef Q_OS_WIN
    QVERIFY2(m_output.contains(QStringLiteral("Aviso: a senha lida termina em espaço")), qPrintable(m_output));
#else
    QVERIFY2(!m_output.contains(QStringLiteral("cmd")) && !m_output.contains(QStringLiteral("Aviso")), qPrintable(m_output));
#endif
}

void TestSettings::configToolSetChangesNothingWhenThePasswordFails_data()
{
    // Each row makes storing the password fail in its own way; the last column is a piece of the
    // message that names the cause. Only the row with the store not running depends on the
    // platform.
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<bool>("storeRunning");
    QTest::addColumn<QString>("reason");
    QTest::newRow("no input") << QByteArray() << true << "vazia";
    // docs/deploying.md's printf '%s\n' "$SENHA" with the variable unset.
    QTest::newRow("empty line") << QByteArray("\n") << true << "vazia";
    // Bytes that are no text: a lone lead byte of UTF-8.
    QTest::newRow("not UTF-8") << QByteArray("senha\xC5-nova\n") << true << "UTF-8";
    // A .bat saved in code page 1252: "Promoção#1" as its bytes are. Read in
    // any other code page it would be another password.
    QTest::newRow("code page 1252") << QByteArray("Promo\xE7\xE3o#1\n") << true << "salve o script";
    // The length is given because the constructor without one stops at the first null byte. The
    // row would then pipe a plain "senha" and test nothing about null characters.
    QTest::newRow("null character") << QByteArray("senha\0-nova\n", 13) << true << "caractere nulo";
    QTest::newRow("store not running") << QByteArray("senha-nova\n") << false << "cofre de credenciais";
}

void TestSettings::configToolSetChangesNothingWhenThePasswordFails()
{
    QFETCH(QByteArray, input);
    QFETCH(bool, storeRunning);
    QFETCH(QString, reason);
    if (!storeRunning && !kSecretService)
        QSKIP("the Credential Manager is part of Windows and cannot be stopped");
    // Keeps the old key for the check at the end, when the file is expected still to name it.
    const ConnectionSettings before = storedSettings(QStringLiteral("senha-anterior"));
    QFile ini(ConnectionSettings::iniPath());
    QVERIFY(ini.open(QIODevice::ReadOnly));
    const QByteArray iniBefore = ini.readAll();
    ini.close();

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Only the child gets the dead address. This process keeps its own session, so the reads at
    // the end can still ask the real store whether anything changed.
    if (!storeRunning)
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent/gondola-bus"));
    // Location, user and password are changed by one command, and they have to succeed or fail
    // together. A new location saved without its password would leave a configuration that cannot
    // log in.
    QProcess* set = runConfig({"set", "--location", "outro:/dados/NOVA.FDB", "--user", "CAIXA", "--password-stdin"},
                              input, env);
    QCOMPARE(set->exitCode(), 1);
    QVERIFY2(m_output.contains(reason), qPrintable(m_output));
    QVERIFY2(!m_output.contains(QStringLiteral("ł")) && !m_output.contains(QStringLiteral("senha-nova")),
             qPrintable(m_output));
    QVERIFY(ini.open(QIODevice::ReadOnly));
    // Compared byte for byte rather than through load(), so a file rewritten with the same values
    // in another form would be noticed too.
    QCOMPARE(ini.readAll(), iniBefore);
    QCOMPARE(PasswordStore::read(before.passwordKey()), std::optional<QString>(QStringLiteral("senha-anterior")));
    // Nothing may be left under the new key either, which is built as user@location from the two
    // values of the refused command.
    QCOMPARE(PasswordStore::read(QStringLiteral("CAIXA@outro:/dados/NOVA.FDB")), std::nullopt);
}

void TestSettings::configToolSaysWhenNoPasswordIsStored_data()
{
    // The password belongs to the pair of user and location. From
    // ETIQUETAS@servidor:/dados/LOJA.FDB, a new user or a new server leads to a key with nothing
    // stored, and that must be announced. Setting the same user again keeps the key, and a local
    // path needs no password, so neither of those gets the notice.
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("notice");
    QTest::newRow("new location") << QStringList{"set", "--location", "novo-servidor:/dados/LOJA.FDB"} << true;
    QTest::newRow("new user") << QStringList{"set", "--user", "OUTRO"} << true;
    QTest::newRow("same key, password stored") << QStringList{"set", "--user", "ETIQUETAS"} << false;
    QTest::newRow("local file needs none") << QStringList{"set", "--location", "/dados/DEMO.FDB"} << false;
}

void TestSettings::configToolSaysWhenNoPasswordIsStored()
{
    QFETCH(QStringList, args);
    QFETCH(bool, notice);
    // Skips this one row; the others still run on Windows.
    if (!clientOpensPlainPaths() && args.contains(QStringLiteral("/dados/DEMO.FDB")))
        QSKIP("Windows refuses a plain path; configToolRefusesAPlainPathOnWindows runs instead");
    storedSettings(QStringLiteral("guardada"));
    QProcess* set = runConfig(args);
    QCOMPARE(set->exitCode(), 0);
    const QStringList lines = m_output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Counts the lines that begin with the notice instead of looking for its text once, so a
    // notice printed twice fails as well.
    const qsizetype said = std::count_if(lines.begin(), lines.end(), [](const QString& line) {
        return line.startsWith(QStringLiteral("Não há senha guardada para"));
    });
    QCOMPARE(said, qsizetype(notice ? 1 : 0));
    if (notice)
        QVERIFY2(m_output.contains(QStringLiteral("gondola-config set --password-stdin")), qPrintable(m_output));
}

void TestSettings::configToolKeepsOnlyTheConfiguredPassword()
{
    // Follows the key through three commands: ETIQUETAS@servidor:/dados/LOJA.FDB, then
    // ETIQUETAS@outro-servidor:/dados/LOJA.FDB, then OUTRO@outro-servidor:/dados/LOJA.FDB. After
    // each change the password under the key left behind must be gone, or the store would gather
    // passwords that no setting refers to.
    const ConnectionSettings first = storedSettings(QStringLiteral("primeira"));
    // Moved to another server, with its password: the first one goes.
    QProcess* set = runConfig({"set", "--location", "outro-servidor:/dados/LOJA.FDB", "--password-stdin"}, "segunda\n");
    QCOMPARE(set->exitCode(), 0);
    QVERIFY2(m_output.contains(QStringLiteral("senha de %1 apagada do cofre de credenciais").arg(first.passwordKey())),
             qPrintable(m_output));
    QCOMPARE(PasswordStore::read(first.passwordKey()), std::nullopt);
    const ConnectionSettings second = ConnectionSettings::load();
    QCOMPARE(PasswordStore::read(second.passwordKey()), std::optional<QString>(QStringLiteral("segunda")));
    // Another user, no password given: none is left behind for the old key.
    QCOMPARE(runConfig({"set", "--user", "OUTRO"})->exitCode(), 0);
    // Here the old password is removed although no new one was given, so at this point neither the
    // old key nor the new one has a password.
    QCOMPARE(PasswordStore::read(second.passwordKey()), std::nullopt);
    // forget removes the current one, and says when there is none.
    QCOMPARE(runConfig({"set", "--password-stdin"}, "terceira\n")->exitCode(), 0);
    const QString third = ConnectionSettings::load().passwordKey();
    QCOMPARE(runConfig({"forget"})->exitCode(), 0);
    QVERIFY2(m_output.contains(QStringLiteral("senha de %1 apagada").arg(third)), qPrintable(m_output));
    QCOMPARE(PasswordStore::read(third), std::nullopt);
    // A second forget finds nothing to delete and still succeeds, so a script can run it without
    // first asking whether a password exists.
    QCOMPARE(runConfig({"forget"})->exitCode(), 0);
    QVERIFY2(m_output.contains(QStringLiteral("Não há senha guardada para %1.").arg(third)), qPrintable(m_output));
}

void TestSettings::configToolReadsThePasswordWithoutEchoAtATerminal_data()
{
    // What is sent are the bytes a keyboard produces. Enter is a carriage return, which the
    // terminal hands to the program as a line end, and byte 3 is Ctrl+C, which the terminal turns
    // into SIGINT. Both texts begin with "segr", the piece that is later looked for on the screen.
    QTest::addColumn<QByteArray>("typed");
    QTest::addColumn<bool>("interrupted");
    QTest::newRow("password and Enter") << QByteArray("segredo-tty\r") << false;
    // Ctrl+C at the prompt ends the program, and the terminal echoes again.
    QTest::newRow("Ctrl+C") << QByteArray("segr\x03") << true;
}

void TestSettings::configToolReadsThePasswordWithoutEchoAtATerminal()
{
    QFETCH(QByteArray, typed);
    QFETCH(bool, interrupted);
#ifdef Q_OS_WIN
    Q_UNUSED(typed);
    Q_UNUSED(interrupted);
    QSKIP("a pseudo-terminal is POSIX's; a Windows console cannot be typed into from a test under Wine");
#else
    ConnectionSettings settings;
    settings.location = QStringLiteral("servidor:/dados/LOJA.FDB");
    settings.user = QStringLiteral("TERMINAL");
    settings.save();
    // Read beforehand because the interrupted row must leave the store exactly as it found it.
    // When both rows run, that is the password which the first one stored.
    const std::optional<QString> stored = PasswordStore::read(settings.passwordKey());
    // gondola-config on a pseudo-terminal, as the IT person types at one.
    int master = -1;
    // forkpty makes the new terminal the child's standard input, output and error, and also its
    // controlling terminal. Without the last, the Ctrl+C byte would not reach the program as a
    // signal.
    const pid_t child = forkpty(&master, nullptr, nullptr, nullptr);
    QVERIFY(child >= 0);
    if (child == 0) {
        // The name is passed twice, as the file to run and as argv[0]. The cast matters in a
        // variadic call, where the end of the list has to be a real null pointer. If exec fails,
        // _exit leaves without running the exit handlers of the test program that was copied by
        // the fork.
        execl(GONDOLA_CONFIG_BIN, GONDOLA_CONFIG_BIN, "set", "--password-stdin", static_cast<char*>(nullptr));
        _exit(127);
    }
    QByteArray screen;
    // Collects what the program prints for up to ms milliseconds. Polling in slices of 50 ms lets
    // the time limit be checked even when nothing arrives. Once the child has ended and closed its
    // side, read fails on Linux and the function returns early, so a long limit costs time only
    // while the program still runs.
    const auto readFor = [&](int ms) {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < ms) {
            pollfd p{master, POLLIN, 0};
            if (poll(&p, 1, 50) > 0) {
                char buffer[512];
                const ssize_t got = ::read(master, buffer, sizeof buffer);
                if (got <= 0)
                    return;
                screen.append(buffer, got);
            }
        }
    };
    QElapsedTimer clock;
    clock.start();
    // The prompt may arrive in pieces, so the search is made in everything collected so far, for
    // about 10 s at most.
    while (!screen.contains("Senha:") && clock.elapsed() < 10000)
        readFor(100);
    QVERIFY2(screen.contains("Senha:"), screen.constData());
    // Typed after the prompt, when the echo is off.
    QCOMPARE(::write(master, typed.constData(), size_t(typed.size())), ssize_t(typed.size()));
    // After Enter the program still has to store the password, hence the longer limit.
    readFor(interrupted ? 500 : 3000);
    int status = 0;
    // Waits for the child to end, which fixes its exit status and its last changes to the terminal
    // before either is looked at.
    QCOMPARE(waitpid(child, &status, 0), child);
    // The terminal as the program left it.
    const int terminal = ::open(ptsname(master), O_RDWR | O_NOCTTY);
    QVERIFY(terminal >= 0);
    termios mode{};
    QCOMPARE(tcgetattr(terminal, &mode), 0);
    ::close(terminal);
    ::close(master);
    // Any echo of the typed text would have come back through master and be part of screen.
    QVERIFY2(!screen.contains("segr"), screen.constData());
    QVERIFY2(mode.c_lflag & ECHO, "the terminal was left without its echo");
    if (interrupted) {
        // The program must die of the signal itself and not exit with a code of its own: that is
        // how a calling shell learns that the command was interrupted.
        QVERIFY2(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT, screen.constData());
        QCOMPARE(PasswordStore::read(settings.passwordKey()), stored);
        return;
    }
    QVERIFY2(WIFEXITED(status) && WEXITSTATUS(status) == 0, screen.constData());
    QCOMPARE(PasswordStore::read(settings.passwordKey()), std::optional<QString>(QStringLiteral("segredo-tty")));
#endif
}

void TestSettings::configToolHelpAndNothingConfigured()
{
    // Help that was asked for goes to standard output with exit code 0, unlike the complaint about
    // a wrong command line, which goes to standard error with 2.
    for (const char* flag : {"--help", "-h"}) {
        QProcess* help = runConfig({QString::fromLatin1(flag)});
        QCOMPARE(help->exitCode(), 0);
        for (const char* part : {"uso: gondola-config", "inet://servidor:porta/caminho", "3050",
                                 "Código de saída: 0 feito; 1 recusado ou falhou", "2 a linha de comando"})
            QVERIFY2(m_stdout.contains(QString::fromUtf8(part)), qPrintable(m_stdout));
        // Each platform's own forms, and no other's.
#ifdef Q_OS_WIN
        QVERIFY2(m_stdout.contains(QStringLiteral("wnet://servidor/caminho")) && !m_stdout.contains(QStringLiteral("Linux"))
                     && !m_stdout.contains(QStringLiteral("arquivo local")),
                 qPrintable(m_stdout));
#else
        QVERIFY2(m_stdout.contains(QStringLiteral("arquivo local")) && !m_stdout.contains(QStringLiteral("wnet")),
                 qPrintable(m_stdout));
#endif
    }
    // Saves empty settings over those of the earlier tests, so that check finds neither a location
    // nor a user.
    ConnectionSettings nothing;
    nothing.save();
    QProcess* check = runConfig({"check"});
    QCOMPARE(check->exitCode(), 1);
    QVERIFY2(m_output.startsWith(QStringLiteral("Nada configurado")), qPrintable(m_output));
    // One line end means one line: with nothing configured there must be no second message about a
    // connection that was never tried.
    QCOMPARE(m_output.count(QLatin1Char('\n')), 1);
}

#ifndef Q_OS_WIN
namespace {

// Whether the text of head followed by tail is anywhere in this process's
// writable memory: its heap, its stacks, its libraries' data. The two are
// never joined here, so that the search finds no copy of its own.
bool inWritableMemory(const QByteArray& head, const QByteArray& tail)
{
    // 4 MiB a read, so that a large heap is searched without holding a second copy of all of it.
    constexpr qulonglong kStep = 4 << 20;
    // A sanitizer's shadow memory: terabytes, none of it ours.
    constexpr qulonglong kLargestRegion = 1ull << 32;
    QFile maps(QStringLiteral("/proc/self/maps"));
    // Unbuffered, so that the QFile object does not keep stretches of the searched memory,
    // possibly with the password in them, in a buffer of its own.
    QFile memory(QStringLiteral("/proc/self/mem"));
    // Returning false here would read as "no copy found" and let the test pass without a search,
    // so it aborts instead.
    if (!maps.open(QIODevice::ReadOnly) || !memory.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        qFatal("cannot read this process's memory");
    const QList<QByteArray> regions = maps.readAll().split('\n');
    // The text's full length in bytes. The password made below has 23 or 24 characters of two
    // bytes each, so this is 46 or 48.
    const qulonglong overlap = qulonglong(head.size() + tail.size());
    for (const QByteArray& region : regions) {
        const QList<QByteArray> fields = region.simplified().split(' ');
        // A line of maps begins with "start-end perms", for example a range followed by "rw-p".
        // Regions that are not both readable and writable are passed over, and so is the empty
        // piece after the last line end.
        if (fields.size() < 2 || !fields[1].startsWith("rw"))
            continue;
        const QList<QByteArray> range = fields[0].split('-');
        // The addresses are hexadecimal without a prefix, so the base has to be given.
        const qulonglong start = range.value(0).toULongLong(nullptr, 16);
        const qulonglong end = range.value(1).toULongLong(nullptr, 16);
        if (end - start > kLargestRegion)
            continue;
        // In steps that overlap by the text's length, so that no match is cut.
        for (qulonglong at = start; at < end; at += kStep) {
            if (!memory.seek(qint64(at)))
                break;
            // Reads a little past the step, but not past the region's end. A text that begins in
            // the last bytes of one step is thus complete in that read.
            QByteArray bytes = memory.read(qint64(std::min(kStep + overlap, end - at)));
            bool found = false;
            // A match on head alone is not enough, because the caller's own head is in memory as
            // well. Only where tail follows directly is it a whole copy of the text; otherwise the
            // search goes on one byte further.
            for (qsizetype i = bytes.indexOf(head); i >= 0 && !found; i = bytes.indexOf(head, i + 1))
                found = QByteArrayView(bytes).sliced(i + head.size()).startsWith(tail);
            // The buffer may hold the very text being looked for. Cleared before it is released,
            // and before the return below, it cannot be found as a stray copy by a later step or a
            // later call.
            bytes.fill('\0');
            if (found)
                return true;
        }
    }
    return false;
}

} // namespace
#endif

// The password read for a connect, once its one holder wipes it, is
// nowhere else in the program's memory as text (its UTF-16 form: the
// credential store and the client hold bytes of their own).
void TestSettings::passwordCopiesAreWiped()
{
#ifdef Q_OS_WIN
    QSKIP("reads this process's memory through /proc");
#else
    // Made at run time, so that no constant of the program holds it; its
    // UTF-16 text is looked for in two halves that are never joined.
    const QByteArray number = QByteArray::number(QRandomGenerator::global()->generate() | 0x10000000u);
    QString password = QStringLiteral("Xq7-apague-me-") + QString::fromLatin1(number);
    // Copies the characters as the bytes they have in memory, two for each UTF-16 unit, because
    // the search works on raw bytes.
    const auto utf16Of = [](QStringView text) {
        return QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    };
    // The first half is "Xq7-apag" and the second "ue-me-" with the number. They live in separate
    // arrays.
    const QByteArray head = utf16Of(QStringView(password).left(8));
    const QByteArray tail = utf16Of(QStringView(password).mid(8));
    storedSettings(password);
    // Clears this test's own copy. If another string still shared the text, begin() would first
    // give password a buffer of its own, and the shared one would keep its characters for the
    // search below to find.
    std::fill(password.begin(), password.end(), QChar(u'\0'));
    // The starting point must be clean: if storing the password had left a copy, the last check
    // could not tell it from one left by reading.
    QVERIFY(!inWritableMemory(head, tail));

    QStringList params = ConnectionSettings::load().connectionParams();
    // Compares only the number at the end, which shows that the right password came back without
    // building its full text a second time.
    QVERIFY(QStringView(params.value(1)).endsWith(QLatin1String(number)));
    // The counterpart that gives the other two searches their meaning: while params holds the
    // password, the search has to find it.
    QVERIFY(inWritableMemory(head, tail));
    // As the connection does once the password is sent.
    for (QString& line : params)
        std::fill(line.begin(), line.end(), QChar(u'\0'));
    // The characters were overwritten in place first, since releasing a string does not clear its
    // memory.
    params.clear();
    QVERIFY2(!inWritableMemory(head, tail), "a copy of the password was left behind");
#endif
}

void TestSettings::namedPipeLocationSendsThePassword()
{
    for (const QString& location : {QStringLiteral("\\\\servidor\\dados\\LOJA.FDB"),
                                    QStringLiteral("wnet://servidor/dados/LOJA.FDB")}) {
        ConnectionSettings settings;
        settings.location = location;
        settings.user = QStringLiteral("ETIQUETAS");
        settings.save();
        settings.storePassword(QStringLiteral("senha-do-servidor"));
        QCOMPARE(ConnectionSettings::load().connectionParams().at(1), QStringLiteral("password=senha-do-servidor"));
#ifndef Q_OS_WIN
        // check says that its waits have no bound (here the Linux client
        // finds no such file at once; a real Windows pipe may never answer).
        runConfig({"check"});
        // section('\n', 1) is everything after the first line, so the warning has to open the
        // second line.
        QVERIFY2(m_output.section(QLatin1Char('\n'), 1).startsWith(QStringLiteral("Aviso: o local é um pipe nomeado do Windows")),
                 qPrintable(m_output));
#endif
    }
}

void TestSettings::credentialStoreNotRunning()
{
    if (!kSecretService)
        QSKIP(kNoSecretService);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // No socket exists at that path, so connecting fails at once. This is a store that cannot be
    // reached, as opposed to one that accepts a call and stays silent, which
    // credentialStoreThatNeverAnswers covers.
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent/gondola-bus"));
    QProcess* show = runConfig({"show"}, {}, env);
    QCOMPARE(show->exitCode(), 1);
    QVERIFY2(m_output.contains(QStringLiteral("cofre de credenciais")), qPrintable(m_output));

    // Over SSH or after su: no session bus and no display. What to do is said.
    for (const char* variable : {"DBUS_SESSION_BUS_ADDRESS", "DISPLAY", "WAYLAND_DISPLAY"})
        env.remove(QLatin1String(variable));
    QProcess* set = runConfig({"set", "--location", "servidor:/dados/LOJA.FDB", "--user", "SSH", "--password-stdin"},
                              "segredo\n", env);
    QCOMPARE(set->exitCode(), 1);
    // The message must tell the person what to do in words about the desktop session, and it may
    // not fall back on the library's own error text that mentions D-Bus.
    QVERIFY2(m_output.contains(QStringLiteral("fora da sessão da área de trabalho"))
                 && m_output.contains(QStringLiteral("Nada foi alterado")) && !m_output.contains(QStringLiteral("D-Bus")),
             qPrintable(m_output));
    QVERIFY(ConnectionSettings::load().user != QLatin1String("SSH"));
}

void TestSettings::credentialStoreThatNeverAnswers_data()
{
    QTest::addColumn<QStringList>("serviceArgs");
    QTest::newRow("alone on its bus") << QStringList();
    // A GNOME desktop's shell holds the unlock dialog's name all session:
    // no sign that a dialog of ours is open.
    QTest::newRow("with the prompter's name held") << QStringList{QStringLiteral("--hold-prompter-name")};
}

void TestSettings::credentialStoreThatNeverAnswers()
{
#ifndef GONDOLA_FAKE_SECRETS_BIN
    QSKIP(kNoSecretService);
#else
    QFETCH(QStringList, serviceArgs);
    // No password is stored, as the answer plays no part here: show has to ask the store for one,
    // and that question is what gets no reply.
    ConnectionSettings settings;
    settings.location = QStringLiteral("servidor:/dados/LOJA.FDB");
    settings.user = QStringLiteral("ETIQUETAS");
    settings.save();
    // A bus of its own, whose Secret Service takes the call and never answers.
    QProcess bus;
    // --nofork keeps the daemon as the process that bus.kill() ends, and --print-address=1 writes
    // its address to standard output, where the first line is read from.
    bus.start(QStringLiteral("dbus-daemon"), {"--session", "--nofork", "--print-address=1"});
    QVERIFY(bus.waitForReadyRead(10000));
    const QString address = QString::fromUtf8(bus.readLine()).trimmed();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
    QProcess service;
    service.setProcessEnvironment(env);
    service.start(QStringLiteral(GONDOLA_FAKE_SECRETS_BIN), serviceArgs);
    QVERIFY(service.waitForReadyRead(10000));
    // The client is started only after this line has come. Earlier, the bus might have no Secret
    // Service yet, and show would fail for a different reason than the one tested.
    QCOMPARE(service.readLine().trimmed(), QByteArray("ready"));
    // Declared after both processes, so it runs before their destructors. It covers the early
    // returns of the checks below too, and would otherwise leave ending the daemons to those
    // destructors.
    auto stop = qScopeGuard([&] {
        service.kill();
        bus.kill();
        service.waitForFinished();
        bus.waitForFinished();
    });

    QElapsedTimer clock;
    clock.start();
    // Not through runConfig, which aborts the whole suite after 30 s: here a program that keeps
    // waiting is the very failure to report, and it should cost one test.
    QProcess show;
    show.setProcessEnvironment(env);
    show.start(QStringLiteral(GONDOLA_CONFIG_BIN), {"show"});
    QVERIFY2(show.waitForFinished(30000), "gondola-config show still waited after 30 s");
    const qint64 elapsed = clock.elapsed();
    const QString output = QString::fromUtf8(show.readAllStandardOutput() + show.readAllStandardError());
    QCOMPARE(show.exitCode(), 1);
    QVERIFY2(output.contains(QStringLiteral("não respondeu em 10 segundos")), qPrintable(output));
    // The lower bound shows that the program really waited and did not give up at once; the upper
    // one that it waited a single time, since two limits of 10 s in a row would take 20 s.
    QVERIFY2(elapsed >= 9000 && elapsed < 15000, qPrintable(QString::number(elapsed)));
#endif
}

// The store took a read and never answered it: the next read is asked of
// the store at once, not queued behind the first one.
void TestSettings::aSilentReadHoldsNoLaterRead()
{
#if !defined(GONDOLA_FAKE_SECRETS_BIN) || !defined(GONDOLA_READ_TWICE_BIN)
    QSKIP(kNoSecretService);
#else
    QProcess bus;
    bus.start(QStringLiteral("dbus-daemon"), {"--session", "--nofork", "--print-address=1"});
    QVERIFY(bus.waitForReadyRead(10000));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QString::fromUtf8(bus.readLine()).trimmed());
    QProcess service;
    service.setProcessEnvironment(env);
    service.start(QStringLiteral(GONDOLA_FAKE_SECRETS_BIN), {"--unlocked"});
    QVERIFY(service.waitForReadyRead(10000));
    QCOMPARE(service.readLine().trimmed(), QByteArray("ready"));
    QProcess reader;
    reader.setProcessEnvironment(env);
    // Set up once all three processes exist. It ends the reader first, then the service and the
    // bus, so that no process loses the one it depends on while still running.
    auto stop = qScopeGuard([&] {
        for (QProcess* process : {&reader, &service, &bus}) {
            process->kill();
            process->waitForFinished();
        }
    });
    reader.start(QStringLiteral(GONDOLA_READ_TWICE_BIN));
    // The calls to the store after the Locked question, which it answers:
    // the secret's own, made by the credential library.
    const auto secretCalls = [&service] {
        // Waits up to a second for new lines and then takes all that have come, so each use
        // reports only the calls made since the one before. Lines ending in ".Get" are property
        // reads and are left out; otherwise the question whether the store is locked would count
        // as a request for the secret.
        service.waitForReadyRead(1000);
        QStringList calls;
        for (const QByteArray& line : service.readAll().split('\n'))
            if (line.startsWith("call ") && !line.endsWith(".Get"))
                calls << QString::fromUtf8(line);
        return calls;
    };
    QVERIFY(reader.waitForReadyRead(15000));
    const QString first = QString::fromUtf8(reader.readLine());
    QVERIFY2(first.startsWith(QStringLiteral("read 1: ")) && first.contains(QStringLiteral("não respondeu")),
             qPrintable(first));
    // Also empties the service's output. The second check below can therefore not be satisfied by
    // a call that the first read made.
    QVERIFY2(!secretCalls().isEmpty(), "the first read never reached the store");
    // The reader holds its second read until it gets this line, which keeps the two reads apart in
    // the service's log.
    reader.write("\n");
    QVERIFY(reader.waitForReadyRead(15000));
    const QString second = QString::fromUtf8(reader.readLine());
    // Which answer the second read got is not checked, since this service stays silent for it too.
    // What counts is the request that arrives at the store.
    QVERIFY2(second.startsWith(QStringLiteral("read 2: ")), qPrintable(second));
    QVERIFY2(!secretCalls().isEmpty(), "the second read waited behind the first and never reached the store");
#endif
}

void TestSettings::lockedStoreIsReportedAsLocked()
{
    if (!kSecretService)
        QSKIP(kNoSecretService);
    const ConnectionSettings settings = storedSettings(QStringLiteral("senha-trancada"));
    lockKeyring();
    // Any check that fails below returns from the test early. Without this guard the keyring would
    // stay locked, and the tests after this one would fail for no reason of their own.
    auto unlock = qScopeGuard([] { restartKeyring(); });
    // Not "no password": that would send none and fail as a wrong login.
    try {
        settings.connectionParams();
        QFAIL("a locked keyring was read as holding no password");
    } catch (const DatabaseError& e) {
        QVERIFY2(e.message().contains(QStringLiteral("bloqueado")), qPrintable(e.message()));
        QVERIFY2(e.message().contains(QStringLiteral("Desbloqueie")), qPrintable(e.message()));
    }
    QProcess* show = runConfig({"show"});
    QCOMPARE(show->exitCode(), 1);
    QVERIFY2(m_output.contains(QStringLiteral("bloqueado")), qPrintable(m_output));
    QVERIFY2(!m_output.contains(QStringLiteral("nenhuma guardada")), qPrintable(m_output));

    // The normal end restarts the keyring itself, because the last check needs it unlocked;
    // dismissing the guard keeps a second restart from following.
    unlock.dismiss();
    restartKeyring();
    // The password was there all along: locking hid it and did not remove it.
    QCOMPARE(settings.connectionParams().at(1), QStringLiteral("password=senha-trancada"));
}

void TestSettings::storeRestartedUnderARunningProgram()
{
    if (!kSecretService)
        QSKIP(kNoSecretService);
    const ConnectionSettings settings = storedSettings(QStringLiteral("senha-antes"));
    // This first read makes the process talk to the old daemon, so that anything it keeps from
    // that contact is out of date after the restart.
    QCOMPARE(settings.connectionParams().at(1), QStringLiteral("password=senha-antes"));
    restartKeyring();
    // The next read after the store is back works, in the same process.
    QCOMPARE(settings.connectionParams().at(1), QStringLiteral("password=senha-antes"));
    // Writing is tried as well as reading, since a stale connection could break either one.
    settings.storePassword(QStringLiteral("senha-depois"));
    QCOMPARE(settings.connectionParams().at(1), QStringLiteral("password=senha-depois"));
}

void TestSettings::passwordLivesInTheCredentialManager()
{
#ifndef Q_OS_WIN
    QSKIP("the Credential Manager is Windows'; the Secret Service tests run here instead");
#else
    // Stored by gondola-config, a process of its own, under user@location.
    const QString password = QStringLiteral("çãé€-cofre");
    QProcess* set = runConfig({"set", "--location", "srv-windows:C:\\dados\\LOJA.FDB", "--user", "ETIQUETAS",
                               "--password-stdin"},
                              password.toUtf8() + "\n");
    QCOMPARE(set->exitCode(), 0);
    const std::wstring target = QStringLiteral("ETIQUETAS@srv-windows:C:\\dados\\LOJA.FDB").toStdWString();
    PCREDENTIALW credential = nullptr;
    // Asks Windows directly and not through PasswordStore. This pins the name and the form in
    // which the credential is stored, which a round trip through the same class could not show.
    QVERIFY2(CredReadW(target.c_str(), CRED_TYPE_GENERIC, 0, &credential), "no such credential");
    // The blob has a size and no terminator, and it belongs to the credential, so its bytes are
    // copied before CredFree releases them.
    const QByteArray blob(reinterpret_cast<const char*>(credential->CredentialBlob), int(credential->CredentialBlobSize));
    CredFree(credential);
    QCOMPARE(QString::fromUtf8(blob), password);
    QFile ini(ConnectionSettings::iniPath());
    QVERIFY(ini.open(QIODevice::ReadOnly));
    QVERIFY2(!ini.readAll().contains(password.toUtf8()), "the password is in the INI file");

    PasswordStore::remove(QStringLiteral("ETIQUETAS@srv-windows:C:\\dados\\LOJA.FDB"));
    QVERIFY(!CredReadW(target.c_str(), CRED_TYPE_GENERIC, 0, &credential));
    // Tells a credential that is gone from a read that failed for some other reason.
    QCOMPARE(GetLastError(), DWORD(ERROR_NOT_FOUND));
#endif
}

void TestSettings::configToolRefusesAPlainPathOnWindows()
{
    if (clientOpensPlainPaths())
        QSKIP("this platform's client opens a plain path with its embedded engine");
    storedSettings(QStringLiteral("guardada"));
    QFile ini(ConnectionSettings::iniPath());
    QVERIFY(ini.open(QIODevice::ReadOnly));
    // Compared after each refused path, as raw bytes, so a rewrite of the file with equal values
    // would count as a change too.
    const QByteArray before = ini.readAll();
    ini.close();
    // A path with a drive letter and one with a leading slash. Both name no server, and the same
    // advice is expected for both: the form with localhost: in front.
    for (const char* path : {"C:\\dados\\LOJA.FDB", "/dados/DEMO.FDB"}) {
        QProcess* set = runConfig({"set", "--location", QString::fromLatin1(path)});
        QCOMPARE(set->exitCode(), 1);
        QVERIFY2(m_output.contains(QStringLiteral("localhost:C:\\dados\\LOJA.FDB")), qPrintable(m_output));
        QVERIFY2(m_output.contains(QStringLiteral("Nada foi alterado")), qPrintable(m_output));
        QVERIFY(ini.open(QIODevice::ReadOnly));
        QCOMPARE(ini.readAll(), before);
        ini.close();
    }
}

namespace {

void writeFile(const QString& path, const QByteArray& bytes)
{
    // The directory may not exist yet, above all the machine-wide one, which nothing else has to
    // create. The file is flushed and closed when this function returns, so a gondola-config
    // started next sees all of it.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

QByteArray utf16(const QString& text, bool little = true)
{
    // Starts with the byte order mark, FF FE for little-endian and FE FF for big-endian. Then each
    // unit is split by hand: ã, 00E3, becomes E3 00 or 00 E3. Nothing checks the text on the way,
    // so half of a surrogate pair goes through unchanged, and one of the rows below needs exactly
    // that.
    QByteArray bytes(little ? "\xFF\xFE" : "\xFE\xFF");
    for (QChar c : text) {
        const char lo = char(c.unicode() & 0xFF), hi = char(c.unicode() >> 8);
        bytes.append(little ? lo : hi).append(little ? hi : lo);
    }
    return bytes;
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    // The text for a missing file differs from an empty array, so an expected empty file is not
    // matched by one that does not exist.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(not there)");
}

} // namespace

// A gondola.ini that a person, Notepad, or Group Policy's Ini Files wrote:
// each value is what its line says; a set writes its one line where it
// belongs and leaves every other byte; an unset takes it out again. A file
// that cannot be read is refused by name, never taken as empty.
void TestSettings::fileWrittenByHandIsReadAsWritten_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("location");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QByteArray>("afterSet"); // the whole file after set --role ETIQUETADOR
    QTest::addColumn<QString>("refused");     // what show and set say instead, when they refuse
    const QByteArray role = "role=ETIQUETADOR\n";
    // Adds a row that is to be accepted, with refused left empty. The lambda takes user last to
    // give it a default, while the columns have it before afterSet, so the order changes between
    // the two.
    auto row = [&](const char* name, const QByteArray& file, const QString& location, const QByteArray& afterSet,
                   const QString& user = QStringLiteral("ETIQUETAS")) {
        QTest::newRow(name) << file << location << user << afterSet << QString();
    };
    // Backslashes are ordinary characters here: \D and \L must not be taken as escapes, as some
    // INI readers do.
    const QByteArray windowsPath("[database]\nlocation=servidor:C:\\Dados\\Loja\\LOJA.FDB\nuser=ETIQUETAS\n");
    row("a Windows path", windowsPath, "servidor:C:\\Dados\\Loja\\LOJA.FDB", windowsPath + role);
    // The quotes and the blanks around the equals sign are no part of the value, and the line that
    // set adds has to end in CRLF like the others.
    const QByteArray quoted("[database]\r\nlocation = \"servidor:C:\\Program Files\\Loja\\LOJA.FDB\"\r\nuser=ETIQUETAS\r\n");
    row("quoted, with a space, CRLF", quoted, "servidor:C:\\Program Files\\Loja\\LOJA.FDB",
        quoted + "role=ETIQUETADOR\r\n");
    // The two backslashes in front stay two, because the others in the value are single. Only a
    // value whose backslashes all come in pairs is reduced, as in the next row.
    const QByteArray pipe("[database]\nlocation=\\\\servidor\\C:\\Dados\\LOJA.FDB\nuser=ETIQUETAS\n");
    row("a named pipe", pipe, "\\\\servidor\\C:\\Dados\\LOJA.FDB", pipe + role);
    // In the file the path reads C:\\Dados\\LOJA.FDB, with each backslash doubled, and it is taken
    // as C:\Dados\LOJA.FDB. The set that follows adds its own line and leaves this one doubled.
    const QByteArray earlier("[database]\nlocation=servidor:C:\\\\Dados\\\\LOJA.FDB\nuser=ETIQUETAS\n");
    row("as earlier versions of set wrote it", earlier, "servidor:C:\\Dados\\LOJA.FDB", earlier + role);
    const QByteArray capitals("\xEF\xBB\xBF[Database]\nLocation=servidor:C:\\Dados\\Loj\xC3\xA3o\\LOJA.FDB\nUser=ETIQUETAS\n");
    row("names in capitals, UTF-8 with a BOM", capitals, QStringLiteral("servidor:C:\\Dados\\Lojão\\LOJA.FDB"),
        capitals + role);
    const QByteArray comma("[database]\nlocation=servidor:/dados/loja,2/LOJA.FDB\nuser=ETIQUETAS\n");
    row("a comma", comma, "servidor:/dados/loja,2/LOJA.FDB", comma + role);
    // Within a value a semicolon is text and starts no comment, even after a blank, so the user is
    // the whole of "ETIQUETAS ; o da loja".
    const QByteArray semicolon("[database]\nlocation=servidor:/dados/LOJA;2.FDB\nuser=ETIQUETAS ; o da loja\n");
    row("a semicolon", semicolon, "servidor:/dados/LOJA;2.FDB", semicolon + role, QStringLiteral("ETIQUETAS ; o da loja"));
    // The user under [geral] comes first in the file but belongs to another section and must not
    // count.
    const QByteArray sections("; Gôndola da loja 3\n[geral]\nuser=OUTRO\n\n[Database]\n; o servidor novo\n"
                              "Location=\"srv:C:\\Dados\\Loja Centro\\LOJA.FDB\"\nUser=ETIQUETAS\n\n[outra]\ny=2");
    QByteArray sectionsAfter = sections;
    // "User=ETIQUETAS\n" is 15 bytes long, so the new line goes directly after it: inside the
    // section, before the blank line that separates it from [outra]. The last line, y=2, keeps its
    // missing line end.
    sectionsAfter.insert(sections.indexOf("User=ETIQUETAS\n") + 15, role);
    row("comments and other sections, no final line end", sections, "srv:C:\\Dados\\Loja Centro\\LOJA.FDB",
        sectionsAfter);
    // Windows' reader takes the first of a name, without case.
    const QByteArray twice("[database]\nlocation=primeiro:/a.fdb\nLocation=segundo:/b.fdb\nuser=ETIQUETAS\n"
                           "[DATABASE]\nlocation=terceiro:/c.fdb\n");
    QByteArray twiceAfter = twice;
    // The new key goes to the end of the first [database] section, the one whose values count, and
    // not into the repeated section at the end of the file.
    twiceAfter.insert(twice.indexOf("[DATABASE]"), role);
    row("a key and a section twice: the first counts", twice, "primeiro:/a.fdb", twiceAfter);
    const QString unicode = QStringLiteral("[database]\r\nlocation=servidor:C:\\Dados\\Lojão\\LOJA.FDB\r\nuser=JOÃO\r\n");
    row("UTF-16 with a BOM, Notepad's Unicode", utf16(unicode), QStringLiteral("servidor:C:\\Dados\\Lojão\\LOJA.FDB"),
        utf16(unicode + QStringLiteral("role=ETIQUETADOR\r\n")), QStringLiteral("JOÃO"));
    row("UTF-16 big-endian", utf16(unicode, false), QStringLiteral("servidor:C:\\Dados\\Lojão\\LOJA.FDB"),
        utf16(unicode + QStringLiteral("role=ETIQUETADOR\r\n"), false), QStringLiteral("JOÃO"));
    // What Windows' own writer leaves in a file it made: the ANSI code page.
    // Windows reads it so; elsewhere the line is refused, never guessed.
    const QByteArray ansi("[database]\nlocation=servidor:C:\\Dados\\Loj\xE3o\\LOJA.FDB\nuser=JO\xC3O\n");
    if (kSecretService)
        QTest::newRow("code page 1252") << ansi << QString() << QString() << QByteArray()
                                        << QStringLiteral("A linha 2 de %1 não está em UTF-8");
    else
        row("code page 1252", ansi, QStringLiteral("servidor:C:\\Dados\\Lojão\\LOJA.FDB"), ansi + role,
            QStringLiteral("JOÃO"));
    // One byte less leaves an odd number, which cannot be a whole count of two-byte units.
    QTest::newRow("UTF-16 cut in half") << utf16(unicode).chopped(1) << QString() << QString() << QByteArray()
                                        << QStringLiteral("%1 está em UTF-16 (Unicode), mas termina no meio");
    // Without the mark the file is taken as single bytes, where the zero half of each ASCII letter
    // shows up as a null byte.
    QTest::newRow("UTF-16 without its BOM") << utf16(unicode).mid(2) << QString() << QString() << QByteArray()
                                            << QStringLiteral("%1 tem bytes nulos");
    QTest::newRow("UTF-16 with a lone surrogate")
        << utf16(QStringLiteral("[database]\r\nlocation=servidor:/dados/LOJA") + QChar(0xD800)
                 + QStringLiteral(".FDB\r\nuser=ETIQUETAS\r\n"))
        << QString() << QString() << QByteArray() << QStringLiteral("A linha 2 de %1 tem um caractere UTF-16 partido");
}

void TestSettings::fileWrittenByHandIsReadAsWritten()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, location);
    QFETCH(QString, user);
    QFETCH(QByteArray, afterSet);
    QFETCH(QString, refused);
    const QString ini = ConnectionSettings::iniPath();
    writeFile(ini, file);
    if (!refused.isEmpty()) {
        // Puts the file's path, with the platform's separators, in place of %1. The message must
        // name the file, as a user may have one and the machine another.
        const QString why = refused.arg(QDir::toNativeSeparators(ini));
        QCOMPARE(runConfig({"show"})->exitCode(), 1);
        // A file that cannot be read must not be shown as "not configured", which would invite the
        // person to set it up again over the existing one.
        QVERIFY2(m_output.contains(why) && !m_stdout.contains(QStringLiteral("local: (não configurado)")),
                 qPrintable(m_output));
        // load() itself does not throw for such a file; the reason is kept for each value and can
        // be asked for with problem().
        QVERIFY(!ConnectionSettings::load().problem(ConnectionSettings::Location).isEmpty());
        QCOMPARE(runConfig({"set", "--role", "ETIQUETADOR"})->exitCode(), 1);
        QVERIFY2(m_output.contains(why) && m_output.contains(QStringLiteral("Nada foi alterado")), qPrintable(m_output));
        QCOMPARE(readAll(ini), file);
        return;
    }
    const ConnectionSettings loaded = ConnectionSettings::load();
    QCOMPARE(loaded.location, location);
    QCOMPARE(loaded.user, user);
    QCOMPARE(runConfig({"show"})->exitCode(), 0);
    QVERIFY2(m_stdout.contains(QStringLiteral("local: ") + location + QLatin1Char('\n')), qPrintable(m_stdout));
    QCOMPARE(runConfig({"set", "--role", "ETIQUETADOR"})->exitCode(), 0);
    // The whole file is compared, so a changed line end, a lost comment or another encoding fails
    // the row even when the values still read correctly.
    QCOMPARE(readAll(ini), afterSet);
    const ConnectionSettings after = ConnectionSettings::load();
    QCOMPARE(after.location, location);
    QCOMPARE(after.user, user);
    QCOMPARE(after.role, QStringLiteral("ETIQUETADOR"));
    QCOMPARE(runConfig({"set", "--unset", "role"})->exitCode(), 0);
    // Unsetting the role has to bring back the original bytes exactly, which shows that set added
    // its line and nothing else.
    QCOMPARE(readAll(ini), file);
}

// set replaces the value where it stands, in its section and with its
// name's case; the file's encoding and line ends stay.
void TestSettings::setReplacesTheValueWhereItStands_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("location");
    QTest::addColumn<QByteArray>("after");
    // The old quotes go with the old value; the new one is written without them although it
    // contains a blank.
    QTest::newRow("quoted, in a section in capitals")
        << QByteArray("[Database]\r\nLocation=\"srv:C:\\Dados\\Loja Centro\\LOJA.FDB\"\r\nUser=ETIQUETAS\r\n")
        << "srv:D:\\Novo Centro\\LOJA.FDB"
        << QByteArray("[Database]\r\nLocation=srv:D:\\Novo Centro\\LOJA.FDB\r\nUser=ETIQUETAS\r\n");
    // The two blanks before the value stay, while those after the old value disappear with it. The
    // comma and the semicolon are written as they are, without quotes.
    QTest::newRow("blanks around the equals sign kept")
        << QByteArray("[database]\n  location =  velho:/a.fdb   \nuser=ETIQUETAS\n") << "novo:/dados/Lojão,2;3.FDB"
        << QByteArray("[database]\n  location =  novo:/dados/Loj\xC3\xA3o,2;3.FDB\nuser=ETIQUETAS\n");
    QTest::newRow("UTF-16")
        << utf16(QStringLiteral("[database]\r\nlocation=velho:/a.fdb\r\nuser=JOÃO\r\n")) << "novo:/dados/Lojão.FDB"
        << utf16(QStringLiteral("[database]\r\nlocation=novo:/dados/Lojão.FDB\r\nuser=JOÃO\r\n"));
    // The comment's line must be ended first, or the new section's header would become part of the
    // comment.
    QTest::newRow("no section yet, no final line end")
        << QByteArray("; só um comentário") << "novo:/a.fdb"
        << QByteArray("; só um comentário\n[database]\nlocation=novo:/a.fdb\n");
}

void TestSettings::setReplacesTheValueWhereItStands()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, location);
    QFETCH(QByteArray, after);
    const QString ini = ConnectionSettings::iniPath();
    writeFile(ini, file);
    QCOMPARE(runConfig({"set", "--location", location})->exitCode(), 0);
#ifdef Q_OS_WIN
    // A file new to Windows' writer gets its line ends.
    if (!file.contains('\n'))
        after.replace("\n", "\r\n");
#endif
    // Checked before load(), so that a file which merely reads back correctly but was written
    // differently does not pass.
    QCOMPARE(readAll(ini), after);
    QCOMPARE(ConnectionSettings::load().location, location);
}

// Values drawn from a table of the characters that INI readers treat
// apart: written by hand (quoted, in UTF-8 and in UTF-16) each is read as
// its line says, and each given to set comes back from show and from the
// file as given, whatever encoding the file was in.
void TestSettings::hostileValuesComeBackAsGiven()
{
    const QStringList pieces{",", ";", "\"", "'", "\\", "\\\\", "=", "#", "%", "[", "]", " ", "\t", "ã", "Ç", "€",
                             QStringLiteral("日本"), QStringLiteral("😀"), "x", "/", ":"};
    // A fixed seed draws the same values in each run, so a failure can be repeated.
    QRandomGenerator random(44);
    // Joins one to six pieces: bounded(6) gives 0 to 5. Pieces can repeat, so runs of quotes or
    // backslashes come up as well.
    auto draw = [&] {
        QString value;
        for (int n = 1 + int(random.bounded(6)); n > 0; --n)
            value += pieces.at(random.bounded(pieces.size()));
        return value;
    };
    auto collapsedWhereAllDoubled = [](QString value) {
        // Every backslash in pairs: the earlier set's escape, one each.
        if (QString(value).remove(QStringLiteral("\\\\")).contains(QLatin1Char('\\')) || !value.contains(QLatin1Char('\\')))
            return value;
        return value.replace(QStringLiteral("\\\\"), QStringLiteral("\\"));
    };
    const QString ini = ConnectionSettings::iniPath();
    int tried = 0;
    for (int i = 0; i < 200; ++i) {
        const QString value = draw();
        // The quotes mark where the value begins and ends, so blanks drawn at either end belong to
        // it.
        const QString text = QStringLiteral("[database]\r\nlocation=\"") + value + QStringLiteral("\"\r\nuser=U\r\n");
        writeFile(ini, i % 2 ? utf16(text) : text.toUtf8());
        // Written by hand, a value with all its backslashes in pairs is read with single ones, so
        // the expectation goes through the same rule.
        QCOMPARE(ConnectionSettings::load().location, collapsedWhereAllDoubled(value));
        ++tried;
    }
    // Through the real command, fewer: each is two programs (many more go
    // through tools/fuzz).
#ifdef Q_OS_WIN
    const int commands = 8;
#else
    const int commands = 25;
#endif
    for (int i = 0; i < commands; ++i) {
        // The fixed text at both ends makes every draw an acceptable location or user and keeps
        // drawn blanks and quotes away from the edges, where they could be trimmed or taken as
        // enclosing quotes.
        const QString location = QStringLiteral("servidor:/dados/") + draw() + QStringLiteral(".FDB");
        const QString user = QStringLiteral("U") + draw() + QStringLiteral("U");
        // Odd rounds begin with a UTF-16 file that has a role, even ones with an empty file. Later
        // checks use this to see that the role and the encoding survive the set.
        writeFile(ini, i % 2 ? utf16(QStringLiteral("[database]\r\nrole=R\r\n")) : QByteArray());
        QCOMPARE(runConfig({"set", "--location", location, "--user", user})->exitCode(), 0);
        QCOMPARE(runConfig({"show"})->exitCode(), 0);
        QVERIFY2(m_stdout.contains(QStringLiteral("local: ") + location + QLatin1Char('\n'))
                     && m_stdout.contains(QStringLiteral("usuário: ") + user + QLatin1Char('\n')),
                 qPrintable(location + QLatin1Char(' ') + user + QLatin1Char('\n') + m_stdout));
        const ConnectionSettings loaded = ConnectionSettings::load();
        // No collapsing is expected here: a value given to set with paired backslashes must come
        // back with its pairs, so set has to write it in a form that load() does not reduce.
        QCOMPARE(loaded.location, location);
        QCOMPARE(loaded.user, user);
        QCOMPARE(loaded.role, QString(i % 2 ? "R" : ""));
        QCOMPARE(readAll(ini).startsWith("\xFF\xFE"), bool(i % 2));
        ++tried;
    }
    qInfo("%d hostile values read back as given", tried);
}

// The machine's file gives every user the location, user and role; a user's
// own file wins for what it sets; show says where each came from.
void TestSettings::settingsForEveryUserOfTheMachine()
{
    const QString machine = ConnectionSettings::iniPath(SettingsScope::AllUsers);
    QFile::remove(machine);
    // The user's own file sets just the user, so location and role can come only from the
    // machine's file.
    writeFile(ConnectionSettings::iniPath(), "[database]\nuser=CAIXA2\n");
    QCOMPARE(runConfig({"set", "--all-users", "--location", "servidor:C:\\Dados\\LOJA.FDB", "--user", "ETIQUETAS",
                        "--role", "ETIQUETADOR"})
                 ->exitCode(),
             0);
    QVERIFY2(m_stdout.contains(QDir::toNativeSeparators(machine)), qPrintable(m_output));
    // The command succeeds, but the user it wrote for the machine has no effect for the person
    // running it, and that has to be said.
    QVERIFY2(m_output.contains(QStringLiteral("Aviso: o arquivo deste usuário")) && m_output.contains("define o usuário"),
             qPrintable(m_output));
    ConnectionSettings loaded = ConnectionSettings::load();
    QCOMPARE(loaded.location, QStringLiteral("servidor:C:\\Dados\\LOJA.FDB"));
    QCOMPARE(loaded.locationFrom, machine);
    QCOMPARE(loaded.user, QStringLiteral("CAIXA2"));
    QCOMPARE(loaded.role, QStringLiteral("ETIQUETADOR"));
    QCOMPARE(runConfig({"show"})->exitCode(), 0);
    // The note that follows a value taken from the machine's file. The user line is checked
    // without it, ending right after CAIXA2, because that value is the user's own.
    const QString from = QStringLiteral(" (de %1)\n").arg(QDir::toNativeSeparators(machine));
    QVERIFY2(m_stdout.contains(QStringLiteral("local: servidor:C:\\Dados\\LOJA.FDB") + from)
                 && m_stdout.contains(QStringLiteral("usuário: CAIXA2\n"))
                 && m_stdout.contains(QStringLiteral("função: ETIQUETADOR") + from),
             qPrintable(m_stdout));

    // A user's own set writes only what it names: the machine's location
    // still counts, and the machine's file is untouched.
    QFile machineFile(machine);
    QVERIFY(machineFile.open(QIODevice::ReadOnly));
    // Kept to prove that neither a user's own set nor the refused password command below touches
    // the machine's file.
    const QByteArray machineBefore = machineFile.readAll();
    machineFile.close();
    QCOMPARE(runConfig({"set", "--user", "CAIXA3"})->exitCode(), 0);
    loaded = ConnectionSettings::load();
    QCOMPARE(loaded.location, QStringLiteral("servidor:C:\\Dados\\LOJA.FDB"));
    // The source is checked besides the value: a set that copied the machine's location into the
    // user's file would give the same text but cut the user off from later changes to the
    // machine's file.
    QCOMPARE(loaded.locationFrom, machine);
    QCOMPARE(loaded.user, QStringLiteral("CAIXA3"));

    // The password is each user's own: never for all of them.
    QCOMPARE(runConfig({"set", "--all-users", "--password-stdin"}, "senha\n")->exitCode(), 1);
    QVERIFY2(m_output.contains(QStringLiteral("cofre de credenciais de cada usuário")), qPrintable(m_output));
    QVERIFY(machineFile.open(QIODevice::ReadOnly));
    QCOMPARE(machineFile.readAll(), machineBefore);
    machineFile.close();
    // Left in place, it would give later tests a location, a user and a role that they did not
    // set.
    QFile::remove(machine);
}

// A user's value taken out lets the machine's count again; a role the user
// takes away that the machine's file still gives is said, not hidden.
void TestSettings::unsetLetsTheMachinesValueCount()
{
    const QString machine = ConnectionSettings::iniPath(SettingsScope::AllUsers);
    const QString own = ConnectionSettings::iniPath();
    writeFile(machine, "[database]\nlocation=matriz:/dados/LOJA.FDB\nrole=ETIQUETADOR\n");
    // A guard and not a last line, so that the file goes away also when a check in the middle ends
    // the test.
    auto removeMachine = qScopeGuard([&] { QFile::remove(machine); });
    writeFile(own, "[database]\nlocation=perfil-antigo:/dados/VELHO.FDB\nuser=CAIXA\n");
    // Here an empty value is accepted as "no role". The user's file ends up without a role line,
    // as the comparison after the unset below shows, so the machine's role counts and the warning
    // is due.
    QCOMPARE(runConfig({"set", "--role", ""})->exitCode(), 0);
    QVERIFY2(m_output.contains(QStringLiteral("Aviso: o arquivo para todos os usuários, %1, define a função "
                                              "(ETIQUETADOR), que vale para este usuário")
                                   .arg(QDir::toNativeSeparators(machine))),
             qPrintable(m_output));
    QCOMPARE(ConnectionSettings::load().role, QStringLiteral("ETIQUETADOR"));

    QCOMPARE(runConfig({"set", "--unset", "location"})->exitCode(), 0);
    QVERIFY2(m_stdout.contains(QStringLiteral("Agora vale o local do arquivo para todos os usuários, %1: "
                                              "matriz:/dados/LOJA.FDB\n")
                                   .arg(QDir::toNativeSeparators(machine))),
             qPrintable(m_stdout));
    // Only the location's line is gone; the section and the user stay as they were.
    QCOMPARE(readAll(own), QByteArray("[database]\nuser=CAIXA\n"));
    const ConnectionSettings loaded = ConnectionSettings::load();
    QCOMPARE(loaded.location, QStringLiteral("matriz:/dados/LOJA.FDB"));
    QCOMPARE(loaded.locationFrom, machine);

    // --unset can be given more than once in one command, and with --all-users it works on the
    // machine's file.
    QCOMPARE(runConfig({"set", "--all-users", "--unset", "location", "--unset", "role"})->exitCode(), 0);
    QVERIFY2(m_stdout.contains(QStringLiteral("Nenhum arquivo define mais o local.")), qPrintable(m_stdout));
    // The section's header stays even with nothing left under it.
    QCOMPARE(readAll(machine), QByteArray("[database]\n"));
    // Both are mistakes in the command line, hence 2: a name that cannot be unset, and one value
    // that is to be written and taken out in the same command.
    QCOMPARE(runConfig({"set", "--unset", "senha"})->exitCode(), 2);
    QCOMPARE(runConfig({"set", "--unset", "role", "--role", "X"})->exitCode(), 2);
}

// Over SSH, after su or under sudo there is no session bus: a set that needs
// no password still works, and one whose old password cannot be looked for
// writes the file and says, with an exit code of its own, what it could not do.
void TestSettings::setWithoutACredentialStore()
{
    if (!kSecretService)
        QSKIP("the Credential Manager is part of Windows and cannot be stopped");
    // Stored while the bus is still reachable, so that there is an old password which the commands
    // without a bus cannot look for.
    const ConnectionSettings before = storedSettings(QStringLiteral("anterior"));
    const QString machine = ConnectionSettings::iniPath(SettingsScope::AllUsers);
    auto removeMachine = qScopeGuard([&] { QFile::remove(machine); });
    QProcessEnvironment noBus = QProcessEnvironment::systemEnvironment();
    noBus.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent/gondola-bus"));

    // The role is no part of the password's key, so the store is not needed and its absence must
    // not matter.
    QCOMPARE(runConfig({"set", "--role", "ETIQUETADOR"}, {}, noBus)->exitCode(), 0);
    // docs/deploying.md's deployment command, under sudo.
    QCOMPARE(runConfig({"set", "--all-users", "--location", "matriz:/dados/LOJA.FDB", "--user", "ETIQUETAS"}, {}, noBus)
                 ->exitCode(),
             0);
    QVERIFY2(!m_output.contains(QStringLiteral("cofre de credenciais não")), qPrintable(m_output));
    QVERIFY(readAll(machine).contains("location=matriz:/dados/LOJA.FDB\n"));

    // A new location changes the key, so the password under the old one should be removed, which
    // is impossible here. Exit code 3 sets this apart from 1, where nothing was written: the file
    // has changed and only the cleanup is outstanding.
    QCOMPARE(runConfig({"set", "--location", "novo:/dados/LOJA.FDB"}, {}, noBus)->exitCode(), 3);
    QVERIFY2(m_output.contains(QStringLiteral("as configurações foram gravadas, mas o cofre de credenciais não pôde ser "
                                              "consultado"))
                 && m_output.contains(QStringLiteral("a senha de %1, se houver, continua nele").arg(before.passwordKey())),
             qPrintable(m_output));
    QCOMPARE(ConnectionSettings::load().location, QStringLiteral("novo:/dados/LOJA.FDB"));
    // This process still has its bus and can confirm that the message was true: the old password
    // is still stored.
    QCOMPARE(PasswordStore::read(before.passwordKey()), std::optional<QString>(QStringLiteral("anterior")));
    PasswordStore::remove(before.passwordKey());
}

// Group Policy's values (REG_SZ under HKLM\Software\Policies\Gondola)
// win over the user's file and the machine's: show says so, and set warns
// that a value it writes does not count while the policy sets it. A value
// that is not text is refused by name.
// The key is the Wine prefix's, which the other suites share: CTest runs
// this suite alone (tests/CMakeLists.txt).
void TestSettings::groupPolicyWinsOverTheFiles()
{
#ifndef Q_OS_WIN
    QSKIP("Group Policy is Windows'");
#else
    // In the native format on Windows QSettings works on the registry key itself, so the values
    // set here are the ones gondola-config reads.
    QSettings policy(QStringLiteral("HKEY_LOCAL_MACHINE\\Software\\Policies\\Gondola"), QSettings::NativeFormat);
    auto removePolicy = qScopeGuard([&] {
        policy.remove(QString());
        policy.sync();
    });
    policy.setValue(QStringLiteral("Location"), QStringLiteral("matriz:D:\\Dados\\LOJA.FDB"));
    policy.setValue(QStringLiteral("Role"), QStringLiteral("ETIQUETADOR"));
    // Writes the values out before another process looks for them. The status check that follows
    // stops the test if the key could not be written.
    policy.sync();
    QCOMPARE(policy.status(), QSettings::NoError);
    writeFile(ConnectionSettings::iniPath(), "[database]\nlocation=servidor:C:\\Dados\\LOJA.FDB\nuser=CAIXA2\n");

    ConnectionSettings loaded = ConnectionSettings::load();
    QCOMPARE(loaded.location, QStringLiteral("matriz:D:\\Dados\\LOJA.FDB"));
    QCOMPARE(loaded.locationFrom, ConnectionSettings::kPolicySource);
    // The policy sets no user, so the file's still counts: the policy wins value by value and not
    // as a whole.
    QCOMPARE(loaded.user, QStringLiteral("CAIXA2"));
    QCOMPARE(loaded.role, QStringLiteral("ETIQUETADOR"));
    QCOMPARE(runConfig({"show"})->exitCode(), 0);
    QVERIFY2(m_stdout.contains(QStringLiteral("local: matriz:D:\\Dados\\LOJA.FDB (pela política de grupo, "
                                              "HKLM\\Software\\Policies\\Gondola)\n"))
                 && m_stdout.contains(QStringLiteral("usuário: CAIXA2\n")),
             qPrintable(m_stdout));

    // The write itself succeeds, and the location stays in the file for the day the policy no
    // longer sets one; until then the warning explains why it has no effect.
    QCOMPARE(runConfig({"set", "--location", "outro:C:\\LOJA.FDB"})->exitCode(), 0);
    QVERIFY2(m_output.contains(QStringLiteral("Aviso: a política de grupo (HKLM\\Software\\Policies\\Gondola) "
                                              "define o local")),
             qPrintable(m_output));
    QCOMPARE(ConnectionSettings::load().location, QStringLiteral("matriz:D:\\Dados\\LOJA.FDB"));

    // A password given under the policy's location goes under the key the
    // window reads: the location in effect.
    const QString inEffect = QStringLiteral("CAIXA9@matriz:D:\\Dados\\LOJA.FDB");
    // The command names one location and the policy another. Connecting uses CAIXA9@matriz:..., so
    // a password stored under CAIXA9@outro:... would never be found.
    QCOMPARE(runConfig({"set", "--location", "outro:C:\\LOJA.FDB", "--user", "CAIXA9", "--password-stdin"},
                       "senha-da-matriz\n")
                 ->exitCode(),
             0);
    QVERIFY2(m_stdout.contains(QStringLiteral("senha guardada no cofre de credenciais para ") + inEffect), qPrintable(m_stdout));
    QCOMPARE(PasswordStore::read(inEffect), std::optional<QString>(QStringLiteral("senha-da-matriz")));
    QCOMPARE(PasswordStore::read(QStringLiteral("CAIXA9@outro:C:\\LOJA.FDB")), std::nullopt);
    // Otherwise the credential would outlast the policy and the test.
    PasswordStore::remove(inEffect);

    // A value that is not text blocks only itself: show gives the others,
    // forget and set work, and only a connect refuses.
    policy.setValue(QStringLiteral("Role"), 7);
    policy.sync();
    const QString notText = QStringLiteral("O valor Role em HKLM\\Software\\Policies\\Gondola não é um texto (REG_SZ)");
    QVERIFY(ConnectionSettings::load().problem(ConnectionSettings::Role).contains(notText));
    // Exit code 1 because one value could not be read, although the location is still printed for
    // whoever has to find the cause.
    QCOMPARE(runConfig({"show"})->exitCode(), 1);
    QVERIFY2(m_stdout.contains(QStringLiteral("local: matriz:D:\\Dados\\LOJA.FDB (pela política de grupo"))
                 && m_stdout.contains(QStringLiteral("função: (não pôde ser lido: ") + notText),
             qPrintable(m_stdout));
    QCOMPARE(runConfig({"forget"})->exitCode(), 0);
    QCOMPARE(runConfig({"set", "--all-users", "--location", "servidor:C:\\Dados\\LOJA.FDB"})->exitCode(), 0);
    QFile::remove(ConnectionSettings::iniPath(SettingsScope::AllUsers));
    try {
        // The failure is put off until here: load() accepts the state, and connectionParams()
        // throws with the same text that problem() gives.
        ConnectionSettings::load().connectionParams();
        QFAIL("a number as the policy's role was taken");
    } catch (const DatabaseError& error) {
        QVERIFY2(error.message().contains(notText), qPrintable(error.message()));
    }
#endif
}

// Builds a main with a QCoreApplication, so the suite runs without a display. As the class with
// Q_OBJECT is declared in this source file, its generated moc code has to be included here as
// well.
QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
