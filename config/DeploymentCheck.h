#pragma once

#include <QStringList>

#include <optional>

class TIBDatabase;
class TIBTransaction;

// What gondola-config check finds on an open connection, beyond the tables,
// columns and rights: whatever would make a lookup or an addition fail
// (errors) or slow or unsafe (warnings), from the server's own descriptions
// of the program's statements and from its system tables. Writes nothing.
struct DeploymentReport {
    QStringList errors;
    QStringList warnings;   // each begins with "Aviso: "
    // The lookup reads the product code as text (a CHAR or VARCHAR column).
    bool textCodes = false;
};

// Throws DatabaseError when the queries themselves fail.
DeploymentReport checkDeployment(TIBDatabase& database, TIBTransaction& transaction);

// How long the server keeps the database open after its last connection
// (ALTER DATABASE SET LINGER), in seconds; nothing where the server has no
// such setting (before Firebird 3).
std::optional<int> lingerSeconds(TIBDatabase& database, TIBTransaction& transaction);

// One round trip to the server, in milliseconds: the middle of a few.
double roundTripMs(TIBDatabase& database, TIBTransaction& transaction);

// One lookup as the window runs it, from the settings: connect, look a
// barcode up, disconnect. In milliseconds; throws DatabaseError.
double lookupMs();
