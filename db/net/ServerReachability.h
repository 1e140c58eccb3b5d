#pragma once

#include <QString>

// The way to a remote location's server (see WaitPolicy.h), found once per
// connect and within one bound of timeoutSeconds: the host's name looked up
// (a name server that never answers is given up at the bound, and said
// so), then a TCP connection to the server's port, to each address the name
// gives, in the resolver's order, the next one started when the one before
// has not answered within 250 ms (Happy Eyeballs, RFC 8305): a firewall that
// drops the IPv6 address costs a quarter of a second, not the scan. Returns
// the location with the host replaced by the address that answered, for the client to connect to
// without looking the name up again; the path or alias is kept as it is.
// A local location, or a timeoutSeconds of 0, comes back unchanged.
//
// Throws DatabaseError when the name is unknown, the name server or the
// server did not answer in time, or the program is ending. A refused
// connection is left to the client, which reports it well.
QString reachServer(const QString& location, int timeoutSeconds);
