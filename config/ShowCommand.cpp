#include "config/Commands.h"

#include "config/ConsoleText.h"
#include "db/settings/ConnectionSettings.h"

int showCommand()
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
