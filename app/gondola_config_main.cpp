// gondola-config: the connection settings, for whoever deploys Gôndola.
#include "config/Commands.h"
#include "config/ConsoleText.h"
#include "db/firebird/DatabaseError.h"
#include "db/settings/ProgramPresence.h"

#include <QCoreApplication>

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
            return showCommand();
        if (args.first() == QLatin1String("check") && args.size() == 1)
            return checkCommand();
        if (args.first() == QLatin1String("forget") && args.size() == 1)
            return forgetCommand();
        if (args.first() == QLatin1String("set"))
            return setCommand(args.mid(1));
        return usage();
    } catch (const DatabaseError& error) {
        err() << "gondola-config: " << error.message() << '\n';
        return 1;
    }
}
