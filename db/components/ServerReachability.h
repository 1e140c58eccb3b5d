#pragma once

#include <QString>

// For a remote location, waits at most timeoutSeconds for the server to
// accept a TCP connection, and throws DatabaseError if it never does. A
// refusal or an unknown host is left to the client, which reports it well.
void ensureServerReachable(const QString& location, int timeoutSeconds);
