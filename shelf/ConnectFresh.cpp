#include "ConnectFresh.h"

#include "ConnectionSettings.h"
#include "ShelfComponents.h"
#include "TIBDatabase.h"

void connectFresh(ShelfComponents& c)
{
    c.IBDatabase1.Close();
    const ConnectionSettings settings = ConnectionSettings::load();
    settings.requireComplete();
    c.IBDatabase1.setDatabaseName(settings.location);
    c.IBDatabase1.Params = settings.connectionParams();
    c.IBDatabase1.Open();
}
