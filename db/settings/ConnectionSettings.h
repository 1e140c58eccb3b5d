#pragma once

#include "db/firebird/DatabaseError.h"

#include <QString>
#include <QStringList>

// The deployment settings of the connection: location and user in
// gondola.ini in the user's configuration folder, the password in the
// credential store under passwordKey().
class ConnectionSettings {
public:
    QString location;
    QString user;
    // The SQL role the connection takes, whose rights then count; empty:
    // none, only the user's own and PUBLIC's.
    QString role;

    // The values as they are now on disk (empty when not set).
    static ConnectionSettings load();
    // Writes location, user and role; the password goes through storePassword.
    void save() const;
    static QString iniPath();

    QString passwordKey() const { return user + QLatin1Char('@') + location; }
    // Throws DatabaseError when the credential store fails.
    bool hasPassword() const;
    void storePassword(const QString& password) const;

    // The connection parameters for these settings: user_name, password
    // (empty when none is stored, or the location is a local file for the
    // embedded engine, which checks none), lc_ctype=WIN1252 and the role
    // (sql_role_name) when there is one; whether a
    // password was stored goes to passwordStored. Throws DatabaseError when
    // location or user is missing, or the store fails.
    QStringList connectionParams(bool* passwordStored = nullptr) const;
    // What the operator reads of a failed connect: the server's refusal of
    // a login made without a password says that none is stored.
    DatabaseError explainConnectFailure(const DatabaseError& error, bool passwordStored) const;
    // The warning for a connection that goes without a password.
    QString noPasswordStored() const;
    // Throws DatabaseError with the how-to when location or user is missing.
    void requireComplete() const;
};
