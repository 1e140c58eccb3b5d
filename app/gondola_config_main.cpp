// gondola-config: the connection settings, for whoever deploys Gôndola.
#include "ConnectionSettings.h"
#include "DatabaseError.h"
#include "SchemaCheck.h"
#include "TIBDatabase.h"
#include "TIBTransaction.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>
#include <iostream>
#include <string>

namespace {

QTextStream& out()
{
    static QTextStream stream(stdout);
    return stream;
}

QTextStream& err()
{
    static QTextStream stream(stderr);
    return stream;
}

int usage()
{
    err() << "uso: gondola-config show\n"
             "     gondola-config set [--location LOCAL] [--user USUÁRIO] [--password-stdin]\n"
             "     gondola-config check\n"
             "LOCAL: servidor:caminho, servidor/porta:caminho ou o caminho de um arquivo local\n";
    err().flush();
    return 2;
}

int show()
{
    const ConnectionSettings settings = ConnectionSettings::load();
    out() << "arquivo: " << ConnectionSettings::iniPath() << '\n'
          << "local: " << (settings.location.isEmpty() ? QStringLiteral("(não configurado)") : settings.location) << '\n'
          << "usuário: " << (settings.user.isEmpty() ? QStringLiteral("(não configurado)") : settings.user) << '\n';
    QString password = QStringLiteral("(configure o local e o usuário primeiro)");
    if (!settings.location.isEmpty() && !settings.user.isEmpty())
        password = settings.hasPassword() ? QStringLiteral("guardada no cofre de credenciais")
                                          : QStringLiteral("nenhuma guardada");
    out() << "senha: " << password << '\n';
    return 0;
}

int set(const QStringList& args)
{
    ConnectionSettings settings = ConnectionSettings::load();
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
        } else if (arg == QLatin1String("--password-stdin")) {
            readPassword = true;
        } else {
            return usage();
        }
    }
    if (!changed && !readPassword)
        return usage();
    if (readPassword)
        settings.requireComplete();
    settings.save();
    out() << "configurações gravadas em " << ConnectionSettings::iniPath() << '\n';
    if (readPassword) {
        std::string line;
        std::getline(std::cin, line);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        settings.storePassword(QString::fromStdString(line));
        out() << "senha guardada no cofre de credenciais\n";
    }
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
    QStringList problems;
    try {
        settings.requireComplete();
        database.setDatabaseName(settings.location);
        database.Params = settings.connectionParams();
        database.Open();
    } catch (const DatabaseError& error) {
        err() << "Não foi possível conectar a " << settings.location << ": "
              << QString(error.message()).replace(QLatin1Char('\n'), QLatin1Char(' ')) << '\n';
        return 1;
    }
    problems = checkRetailSchema(database, transaction);
    database.Close();
    for (const QString& problem : problems)
        out() << problem << '\n';
    if (!problems.isEmpty())
        return 1;
    out() << "Tudo certo: " << settings.location << " tem as tabelas, as colunas e as permissões de que o Gôndola precisa.\n";
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty())
        return usage();
    try {
        if (args.first() == QLatin1String("show") && args.size() == 1)
            return show();
        if (args.first() == QLatin1String("check") && args.size() == 1)
            return check();
        if (args.first() == QLatin1String("set"))
            return set(args.mid(1));
        return usage();
    } catch (const DatabaseError& error) {
        err() << "gondola-config: " << error.message() << '\n';
        return 1;
    }
}
