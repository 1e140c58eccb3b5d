// gondola-config: the connection settings, for whoever deploys Gôndola.
#include "app/ConsoleText.h"
#include "app/DeploymentCheck.h"
#include "app/PasswordPrompt.h"
#include "app/TrialAddition.h"
#include "db/components/TIBDatabase.h"
#include "db/components/TIBTransaction.h"
#include "db/firebird/DatabaseError.h"
#include "db/firebird/Secret.h"
#include "db/firebird/ServerAddress.h"
#include "db/schema/SchemaCheck.h"
#include "db/settings/ConnectionSettings.h"
#include "db/settings/PasswordStore.h"
#include "db/settings/ProgramPresence.h"

#include <QCoreApplication>
#include <QDir>
#include <QLocale>
#include <QScopeGuard>

namespace {

// The settings file as the platform writes paths: C:\Users\... on Windows.
QString iniPath() { return QDir::toNativeSeparators(ConnectionSettings::iniPath()); }

void printUsage(ConsoleText& stream)
{
    stream << "uso: gondola-config show\n"
              "     gondola-config set [--location LOCAL] [--user USUÁRIO] [--role FUNÇÃO] [--password-stdin]\n"
              "     gondola-config check\n"
              "     gondola-config forget\n"
              "     gondola-config --help\n"
              "LOCAL: servidor:caminho, servidor/porta:caminho, inet://servidor:porta/caminho\n"
#ifdef Q_OS_WIN
              "       ou um pipe nomeado, \\\\servidor\\caminho ou wnet://servidor/caminho; sem porta, o servidor\n"
              "       atende na porta 3050\n"
#else
              "       ou o caminho de um arquivo local; sem porta, o servidor atende na porta 3050\n"
#endif
              "--role: a função (role) SQL com que a conexão entra, cujas permissões então valem; --role \"\" tira a função\n"
              "--password-stdin: lê a senha da entrada padrão (num terminal, pede-a sem mostrá-la)\n"
              "forget: apaga do cofre de credenciais a senha do local e do usuário configurados\n"
              "A senha fica guardada só para o local e o usuário configurados: um set que muda um deles\n"
              "apaga a senha anterior.\n";
}

int usage()
{
    printUsage(err());
    return 2;
}

int show()
{
    const ConnectionSettings settings = ConnectionSettings::load();
    out() << "arquivo: " << iniPath() << '\n'
          << "local: " << (settings.location.isEmpty() ? QStringLiteral("(não configurado)") : settings.location) << '\n'
          << "usuário: " << (settings.user.isEmpty() ? QStringLiteral("(não configurado)") : settings.user) << '\n'
          << "função: " << (settings.role.isEmpty() ? QStringLiteral("(nenhuma)") : settings.role) << '\n';
    QString password = QStringLiteral("(configure o local e o usuário primeiro)");
    if (!settings.location.isEmpty() && !settings.user.isEmpty())
        password = settings.hasPassword() ? QStringLiteral("guardada no cofre de credenciais")
                                          : QStringLiteral("nenhuma guardada");
    out() << "senha: " << password << '\n';
    return 0;
}

int refuse(const QString& why)
{
    err() << "gondola-config: " << why << " Nada foi alterado.\n";
    return 1;
}

int set(const QStringList& args)
{
    const ConnectionSettings before = ConnectionSettings::load();
    ConnectionSettings settings = before;
    bool readPassword = false;
    bool changed = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args.at(i);
        if ((arg == QLatin1String("--location") || arg == QLatin1String("--user")) && i + 1 < args.size()) {
            const QString value = args.at(++i).trimmed();
            if (value.isEmpty())
                return usage();
            (arg == QLatin1String("--location") ? settings.location : settings.user) = value;
            changed = true;
        } else if (arg == QLatin1String("--role") && i + 1 < args.size()) {
            // "" takes the role away.
            settings.role = args.at(++i).trimmed();
            changed = true;
        } else if (arg == QLatin1String("--password-stdin")) {
            readPassword = true;
        } else {
            return usage();
        }
    }
    if (!changed && !readPassword)
        return usage();
    if (!clientOpensPlainPaths() && isPlainLocalPath(settings.location) && settings.location != before.location)
        return refuse(plainPathNeedsAServer(settings.location).message());
    if (const QString problem = locationFormProblem(settings.location);
        !problem.isEmpty() && settings.location != before.location)
        return refuse(problem);

    // The password first: when it cannot be stored, the file stays as it was.
    if (readPassword) {
        settings.requireComplete();
        QString password;
        auto wipe = qScopeGuard([&] { wipeSecret(password); });
        try {
            password = readPasswordLine().value_or(QString());
        } catch (const PasswordTextError& error) {
            return refuse(error.why);
        }
        if (password.isEmpty())
            return refuse(QStringLiteral("A senha lida da entrada padrão está vazia."));
        // The connection hands the password over as a C string: a null
        // character would end it there. Anything else the server takes.
        if (password.contains(QChar(u'\0')))
            return refuse(QStringLiteral("A senha tem um caractere nulo, que a conexão não pode levar ao servidor."));
        try {
            settings.storePassword(password);
        } catch (const DatabaseError& error) {
            return refuse(error.message());
        }
        out() << "senha guardada no cofre de credenciais\n";
#ifdef Q_OS_WIN
        // cmd keeps the blank before a pipe: "echo senha | ..." sends "senha ".
        if (!passwordFromTerminal() && (password.endsWith(QLatin1Char(' ')) || password.endsWith(QLatin1Char('\t'))))
            err() << "Aviso: a senha lida termina em espaço e foi guardada assim. Se o espaço não faz parte da "
                     "senha, no cmd escreva-a junto da barra: echo senha| gondola-config set --password-stdin\n";
#endif
    }
    settings.save();
    out() << "configurações gravadas em " << iniPath() << '\n';

    const bool newKey = settings.passwordKey() != before.passwordKey();
    // A password is kept only for the location and the user configured.
    if (newKey && !before.location.isEmpty() && !before.user.isEmpty() && before.hasPassword()) {
        PasswordStore::remove(before.passwordKey());
        out() << "senha de " << before.passwordKey() << " apagada do cofre de credenciais\n";
    }
    if (!readPassword && newKey && !settings.location.isEmpty() && !settings.user.isEmpty()
        && !isPlainLocalPath(settings.location) && !settings.hasPassword())
        out() << "Não há senha guardada para " << settings.passwordKey()
              << "; guarde-a com: gondola-config set --password-stdin\n";
    return 0;
}

int forget()
{
    const ConnectionSettings settings = ConnectionSettings::load();
    settings.requireComplete();
    if (!settings.hasPassword()) {
        out() << "Não há senha guardada para " << settings.passwordKey() << ".\n";
        return 0;
    }
    PasswordStore::remove(settings.passwordKey());
    out() << "senha de " << settings.passwordKey() << " apagada do cofre de credenciais\n";
    return 0;
}

// Connects as the window does and checks what Gôndola reads and writes.
int check()
{
    const ConnectionSettings settings = ConnectionSettings::load();
    TIBDatabase database;
    TIBTransaction transaction;
    database.setDefaultTransaction(&transaction);
    transaction.Params = {QStringLiteral("read_committed"), QStringLiteral("rec_version")};
    if (settings.location.isEmpty() && settings.user.isEmpty()) {
        err() << "Nada configurado ainda: não há local do banco de dados nem usuário. Configure-os com: "
                 "gondola-config set --location SERVIDOR:CAMINHO --user USUÁRIO --password-stdin\n";
        return 1;
    }
    QStringList problems;
    bool passwordStored = true;
    try {
        settings.requireComplete();
        database.setDatabaseName(settings.location);
        if (isNamedPipeLocation(settings.location))
            out() << "Aviso: o local é um pipe nomeado do Windows, sem conexão TCP que o Gôndola possa limitar: um "
                     "servidor que não responde deixa a janela esperando sem limite de tempo. Prefira o local por "
                     "TCP (servidor:caminho).\n";
        database.Params = settings.connectionParams(&passwordStored);
        if (!passwordStored)
            out() << "Aviso: " << settings.noPasswordStored() << '\n';
        database.Open();
        database.wipePassword();
    } catch (const DatabaseError& refused) {
        database.wipePassword();
        const DatabaseError error = settings.explainConnectFailure(refused, passwordStored);
        err() << "Não foi possível conectar a " << settings.location << ": "
              << QString(error.message()).replace(QLatin1Char('\n'), QLatin1Char(' ')) << '\n';
        return 1;
    }
    out() << "Servidor: Firebird " << serverVersion(database, transaction) << '\n';
    problems = checkRetailSchema(database, transaction);
    // A role the user was not granted is dropped by the server without a word.
    if (!settings.role.isEmpty()) {
        const QString taken = currentRole(database, transaction);
        if (taken.compare(settings.role, Qt::CaseInsensitive) != 0)
            problems.prepend(QStringLiteral("O usuário %1 não recebeu a função %2, e as permissões dela não valem: "
                                            "conceda-a com GRANT %2 TO %1.")
                                 .arg(settings.user, settings.role));
    }
    const DeploymentReport deployment = checkDeployment(database, transaction);
    problems += deployment.errors;
    const double roundTrip = roundTripMs(database, transaction);
    database.Close();
    // With the tables and columns there, the window's own addition, rolled back.
    QStringList trialLines;
    bool trialAdded = false;
    if (problems.isEmpty()) {
        const TrialOutcome trial = tryTheAddition();
        if (trial.result == TrialOutcome::Result::Refused)
            problems << trial.text;
        else if (trial.result == TrialOutcome::Result::NotTried)
            trialLines << QStringLiteral("Aviso: a inclusão de teste não foi feita: ") + trial.text;
        else {
            trialAdded = true;
            trialLines << QStringLiteral("Inclusão de teste: o produto %1 foi incluído em GONDOLAS e a inclusão foi "
                                         "desfeita; nada ficou gravado, exceto o valor de um gerador que um gatilho "
                                         "tenha usado.")
                              .arg(trial.text);
        }
    }
    for (const QString& problem : problems)
        out() << problem << '\n';
    for (const QString& warning : deployment.warnings)
        out() << warning << '\n';
    for (const QString& line : trialLines)
        out() << line << '\n';
    // So that a slow link shows before the clerks meet it.
    const QLocale portuguese(QLocale::Portuguese, QLocale::Brazil);
    QString lookup;
    try {
        lookup = portuguese.toString(lookupMs(), 'f', 0) + QStringLiteral(" ms.");
    } catch (const DatabaseError&) {
        lookup = QStringLiteral("não medida: a consulta falha (veja acima).");
    }
    out() << "Tempo: uma ida e volta ao servidor, " << portuguese.toString(roundTrip, 'f', 1)
          << " ms; uma consulta como a janela a faz (conectar, consultar, desconectar), " << lookup << '\n';
    if (!problems.isEmpty())
        return 1;
    if (!trialAdded) {
        out() << settings.location << " tem as tabelas, as colunas e as permissões de que o Gôndola precisa, mas a "
                                      "inclusão não pôde ser testada (veja o aviso acima).\n";
        return 0;
    }
    out() << "Tudo certo: " << settings.location << " tem as tabelas, as colunas e as permissões de que o Gôndola precisa.\n";
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // Its files are in use while it waits at a prompt or on the server.
    const ProgramPresence presence;
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty())
        return usage();
    if (args.size() == 1 && (args.first() == QLatin1String("--help") || args.first() == QLatin1String("-h"))) {
        printUsage(out());
        return 0;
    }
    try {
        if (args.first() == QLatin1String("show") && args.size() == 1)
            return show();
        if (args.first() == QLatin1String("check") && args.size() == 1)
            return check();
        if (args.first() == QLatin1String("forget") && args.size() == 1)
            return forget();
        if (args.first() == QLatin1String("set"))
            return set(args.mid(1));
        return usage();
    } catch (const DatabaseError& error) {
        err() << "gondola-config: " << error.message() << '\n';
        return 1;
    }
}
