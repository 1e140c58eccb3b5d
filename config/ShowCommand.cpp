#include "config/Commands.h"

#include "config/ConsoleText.h"
#include "db/settings/ConnectionSettings.h"

#include <QDir>

int showCommand()
{
    const ConnectionSettings settings = ConnectionSettings::load();
    const QString own = ConnectionSettings::iniPath(SettingsScope::User);
    // A value from a file for every user names it, one from Group Policy
    // says so; one from the user's own goes plain.
    auto shown = [&](const QString& value, const QString& from, const QString& unset) {
        if (value.isEmpty())
            return unset;
        if (from == ConnectionSettings::kPolicySource)
            return value + QStringLiteral(" (pela política de grupo, %1)").arg(from);
        return from == own ? value : value + QStringLiteral(" (de %1)").arg(QDir::toNativeSeparators(from));
    };
    out() << "arquivo: " << iniPath() << '\n'
          << "arquivo para todos os usuários: "
          << QDir::toNativeSeparators(ConnectionSettings::iniPath(SettingsScope::AllUsers)) << '\n'
          << "local: " << shown(settings.location, settings.locationFrom, QStringLiteral("(não configurado)")) << '\n'
          << "usuário: " << shown(settings.user, settings.userFrom, QStringLiteral("(não configurado)")) << '\n'
          << "função: " << shown(settings.role, settings.roleFrom, QStringLiteral("(nenhuma)")) << '\n';
    QString password = QStringLiteral("(configure o local e o usuário primeiro)");
    if (!settings.location.isEmpty() && !settings.user.isEmpty())
        password = settings.hasPassword() ? QStringLiteral("guardada no cofre de credenciais")
                                          : QStringLiteral("nenhuma guardada");
    out() << "senha: " << password << '\n';
    return 0;
}
