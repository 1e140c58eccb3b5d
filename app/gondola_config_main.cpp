// gondola-config: the connection settings, for whoever deploys Gôndola.
#include "config/CommandLine.h"
#include "config/ConsoleText.h"
#include "base/DatabaseError.h"
#include "db/settings/ProgramPresence.h"

#include <QCoreApplication>

int main(int argc, char** argv)
{
    // Its files are in use while it waits at a prompt or on the server.
    const ProgramPresence presence;
    QCoreApplication app(argc, argv);
    try {
        return runConfigCommandLine(app.arguments().mid(1));
    } catch (const DatabaseError& error) {
        err() << "gondola-config: " << error.message() << '\n';
        return 1;
    }
}
