#include "config/Commands.h"

#include "config/ConsoleText.h"
#include "db/settings/ConnectionSettings.h"

#include <QDir>

QString iniPath() { return QDir::toNativeSeparators(ConnectionSettings::iniPath()); }

int refuse(const QString& why)
{
    err() << "gondola-config: " << why << " Nada foi alterado.\n";
    return 1;
}
