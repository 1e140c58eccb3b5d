/*
 * Deletes the stored password of the configured connection; when none is stored it says so and
 * still returns 0, so running the command twice does no harm.
 */
#include "config/Commands.h"

#include "config/ConsoleText.h"
#include "db/settings/ConnectionSettings.h"
#include "db/settings/PasswordStore.h"

int forgetCommand()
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
