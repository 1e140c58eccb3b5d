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
// The folder of databaseFolder() as this process reaches it (the server may
// run in a root of its own).
QString databaseFolderOnHost();

// ACENTO, whose password is accented, on each server.
QString accentedUser();
QString accentedPassword();

// A second server of the same version that takes only the old login
// (Legacy_Auth, no wire encryption), with the same users.
QString legacyAddress();
QString legacyDatabaseFolder();
QString legacyDatabaseFolderOnHost();
QString legacyPassword();

// SIGKILL the server, as a crash would; start it again.
void kill();
void start();

// Why a test fails when the server is not there.
inline constexpr const char* kMissing = "no private Firebird server: run the tests with tools/test";

} // namespace TestServer
