#include "ConnectFresh.h"

#include "ConnectionSettings.h"
#include "ShelfComponents.h"
#include "TIBDatabase.h"

#include <QScopeGuard>

void connectFresh(ShelfComponents& c)
{
    c.IBDatabase1.Close();
    const ConnectionSettings settings = ConnectionSettings::load();
    settings.requireComplete();
    c.IBDatabase1.setDatabaseName(settings.location);
    // The password is read from the store for this connect only, and
    // wiped from memory once it is sent, whatever happens.
    auto wipe = qScopeGuard([&] { c.IBDatabase1.wipePassword(); });
    c.IBDatabase1.Params = settings.connectionParams();
    c.IBDatabase1.Open();
}
