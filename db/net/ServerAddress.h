#pragma once

#include "base/DatabaseError.h"

#include <QString>

// Where a database location points on the network.
struct ServerAddress {
    bool remote = false;
    QString host;
    QString port;   // number or service name; "3050" when the location names none
    QString path;   // the database's path or alias on the server

    // The TCP port: a service name ("gds_db") stands for Firebird's own, 3050.
    quint16 portNumber() const;
};

// "host:path", "host/port:path", "[v6]/port:path" and "inet://host:port/path"
// are remote; a plain path (or "C:\..." on Windows) is the embedded engine.
// On Windows a one-letter host is named "s/3050:path" or "inet://s/path".
ServerAddress serverAddressOf(const QString& location);

// What keeps a location from working, in the operator's words: no
// database after the host (or after "host/port"), a port that is no port,
// or a local file named from no root ("LOJA.FDB"). Empty when its form is
// sound.
QString locationFormProblem(const QString& location);

// location with its host replaced by host (an address; an IPv6 one is put
// in brackets), the port and the path or alias as they were. A location
// that names no host comes back unchanged.
QString locationWithHost(const QString& location, const QString& host);

// A file the embedded engine opens itself, which checks no password: not a
// TCP server, nor a Windows named pipe (\\server\path), nor a "proto://" form.
bool isPlainLocalPath(const QString& location);

// A Windows named pipe (\\server\path, wnet://server/path): no TCP
// connection to bound, so that a silent server keeps the program waiting.
bool isNamedPipeLocation(const QString& location);

// Whether this platform's client opens a plain path itself. The Windows
// client has no embedded engine: there a file is reached through a server.
bool clientOpensPlainPaths();

// What the operator reads when a plain path is given to a client that
// cannot open one: to name the file through a server instead.
DatabaseError plainPathNeedsAServer(const QString& location);

// What the operator reads when a plain path found no embedded engine (the
// client then asked a server on this computer, and none answered): the
// engine's package, or the file named through a server. The client's own
// error, and its code, go with it.
DatabaseError plainPathNeedsTheEngine(const QString& location, const DatabaseError& clientError);
