#pragma once

#include "db/settings/ConnectionSettings.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestServer.h"

#include <QDir>
#include <QTemporaryDir>

// Points the program's settings at a database for the length of a test: a
// configuration folder of the test's own, the password in the keyring.
class TestSettingsScope {
public:
    // location, when given, stands for the database's own (a relay in front of it).
    explicit TestSettingsScope(const TestDatabase& db, const QString& password = TestServer::password(),
                               const QString& location = QString())
    {
        // The user's folder, as the session names it, moved for good.
#ifdef Q_OS_WIN
        qputenv("APPDATA", QDir::toNativeSeparators(m_config.path()).toUtf8());
#else
        qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8());
#endif
        ConnectionSettings settings;
        settings.location = location.isEmpty() ? db.location() : location;
        settings.user = TestServer::user();
        settings.save();
        settings.storePassword(password);
    }
private:
    QTemporaryDir m_config;
};
