#pragma once

#include <QString>
#include <QStringList>

// The private Firebird server that tools/test starts for the tests; its
// whereabouts come from the environment that tools/fbserver prints.
namespace TestServer {

bool available();
// "127.0.0.1/PORT", ready to be followed by ":path".
QString address();
// Folder where the server may create test databases.
QString databaseFolder();
QString user();
QString password();
QString clerkUser();
QString clerkPassword();
// The server's major version (3 or 4).
int majorVersion();

// SIGKILL the server, as a crash would; start it again.
void kill();
void start();

// Why a test fails when the server is not there.
inline constexpr const char* kMissing = "no private Firebird server: run the tests with tools/test";

} // namespace TestServer
