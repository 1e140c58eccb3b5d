#include "shelf/ConnectFresh.h"

#include "db/components/TIBDatabase.h"
#include "db/settings/ConnectionSettings.h"
#include "shelf/ShelfComponents.h"

#include <QScopeGuard>

void connectFresh(ShelfComponents& c)
{
    c.IBDatabase1.Close();
    const ConnectionSettings settings = ConnectionSettings::load();
    // Named before anything is refused, so that a failure's log line
    // names the server of the settings just read, not the last scan's.
    c.IBDatabase1.setDatabaseName(settings.location);
    c.locationFrom = settings.locationFrom;
    settings.requireComplete();
    // The password is read from the store for this connect only, and
    // wiped from memory once it is sent, whatever happens.
    auto wipe = qScopeGuard([&] { c.IBDatabase1.wipePassword(); });
    bool passwordStored = true;
    c.IBDatabase1.Params = settings.connectionParams(&passwordStored);
    try {
        c.IBDatabase1.Open();
    } catch (const DatabaseError& error) {
        throw settings.explainConnectFailure(error, passwordStored);
    }
}
