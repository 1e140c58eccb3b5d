#pragma once

#include <QStringList>

class TIBDatabase;
class TIBTransaction;

// What Gôndola needs of the retail schema on an open connection: the three
// tables with their columns, and the rights to read barras and produtos and
// to read (count) and insert into GONDOLAS. Returns one Portuguese line per problem (none
// when all is well). Reads the system tables only; writes nothing.
// A right missing names the GRANT that gives it; when the connection names
// a role the user was not granted (roleNotGranted), the GRANT of that role.
// Throws DatabaseError when the queries themselves fail.
QStringList checkRetailSchema(TIBDatabase& database, TIBTransaction& transaction,
                              const QString& roleNotGranted = QString());

// The version of the server's engine ("4.0.5"). Throws DatabaseError.
QString serverVersion(TIBDatabase& database, TIBTransaction& transaction);
// The SQL role the connection took ("NONE" when it took none).
QString currentRole(TIBDatabase& database, TIBTransaction& transaction);
