// gondola-config: the connection settings, for whoever deploys Gôndola.
#include "ConnectionSettings.h"
#include "DatabaseError.h"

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
        if (args.first() == QLatin1String("set"))
            return set(args.mid(1));
        return usage();
    } catch (const DatabaseError& error) {
        err() << "gondola-config: " << error.message() << '\n';
        return 1;
    }
}
