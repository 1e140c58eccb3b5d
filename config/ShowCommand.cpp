/*
 * Prints the connection settings in effect and whether a password is stored, then repeats on the
 * error stream the problem of each setting that could not be read.
 */
#include "config/Commands.h"

#include "config/ConsoleText.h"
#include "db/settings/ConnectionSettings.h"

#include <QDir>

int showCommand()
{
    const ConnectionSettings settings = ConnectionSettings::load();
    const QString own = ConnectionSettings::iniPath(SettingsScope::User);
    // Filled by shown while the report streams and printed only after it, so the errors do not
    // break up its lines.
    QStringList problems;
    // A value from a file for every user names it, one from Group Policy
    // says so; one from the user's own goes plain. One that cannot be read
    // says so, and the others still show.
    auto shown = [&](ConnectionSettings::Field field, const QString& value, const QString& unset) {
        const QString& from = settings.from(field);
        if (const QString problem = settings.problem(field); !problem.isEmpty()) {
            problems << problem;
            return QStringLiteral("(não pôde ser lido: %1)").arg(problem);
        }
        // Tested before the source, so an unset field gets its placeholder with no file named
        // after it.
        if (value.isEmpty())
            return unset;
        return from == own ? value : value + QStringLiteral(" (%1)").arg(sourceOf(from));
    };
    out() << "arquivo: " << iniPath() << '\n'
          << "arquivo para todos os usuários: "
          << QDir::toNativeSeparators(ConnectionSettings::iniPath(SettingsScope::AllUsers)) << '\n'
          << "local: " << shown(ConnectionSettings::Location, settings.location, QStringLiteral("(não configurado)"))
          << '\n'
          << "usuário: " << shown(ConnectionSettings::User, settings.user, QStringLiteral("(não configurado)")) << '\n'
          << "função: " << shown(ConnectionSettings::Role, settings.role, QStringLiteral("(nenhuma)")) << '\n';
    QString password = QStringLiteral("(configure o local e o usuário primeiro)");
    // The password is kept under user and location together: with either missing there is no key
    // to look up. A failing store throws DatabaseError out of this function.
    if (!settings.location.isEmpty() && !settings.user.isEmpty())
        password = settings.hasPassword() ? QStringLiteral("guardada no cofre de credenciais")
                                          : QStringLiteral("nenhuma guardada");
    out() << "senha: " << password << '\n';
    for (const QString& problem : problems)
        err() << "gondola-config: " << problem << '\n';
    // Only an unreadable field gives 1; a setting or password merely missing still gives 0.
    return problems.isEmpty() ? 0 : 1;
}
