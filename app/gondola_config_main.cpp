// gondola-config: the connection settings, for whoever deploys Gôndola.
#include "config/Commands.h"
#include "config/ConsoleText.h"
#include "base/DatabaseError.h"
#include "db/settings/ProgramPresence.h"

#include <QCoreApplication>

int main(int argc, char** argv)
{
    // Its files are in use while it waits at a prompt or on the server.
    const ProgramPresence presence;
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty())
        return usage(QStringLiteral("falta o comando: show, set, check ou forget"));
    if (args.size() == 1 && (args.first() == QLatin1String("--help") || args.first() == QLatin1String("-h"))) {
        printUsage(out());
        return 0;
    }
    const QString& command = args.first();
    const bool known = command == QLatin1String("show") || command == QLatin1String("check")
                       || command == QLatin1String("forget") || command == QLatin1String("set");
    if (!known)
        return usage(QStringLiteral("comando desconhecido: %1").arg(command));
    if (command != QLatin1String("set") && args.size() > 1)
        return usage(QStringLiteral("%1 não recebe argumentos (veio %2)").arg(command, args.at(1)));
    try {
        if (command == QLatin1String("show"))
            return showCommand();
        if (command == QLatin1String("check"))
            return checkCommand();
        if (command == QLatin1String("forget"))
            return forgetCommand();
        return setCommand(args.mid(1));
    } catch (const DatabaseError& error) {
        err() << "gondola-config: " << error.message() << '\n';
        return 1;
    }
}
