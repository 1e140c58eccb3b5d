#pragma once

#include <QString>
#include <QStringList>

// The deployment settings of the connection: location and user in
// gondola.ini in the user's configuration folder, the password in the
// credential store under passwordKey().
class ConnectionSettings {
public:
    QString location;
    QString user;

    // The values as they are now on disk (empty when not set).
    static ConnectionSettings load();
    // Writes location and user; the password goes through storePassword.
    void save() const;
    static QString iniPath();

    QString passwordKey() const { return user + QLatin1Char('@') + location; }
    // Throws DatabaseError when the credential store fails.
    bool hasPassword() const;
    void storePassword(const QString& password) const;

    // The connection parameters for these settings: user_name, password
    // (empty when none is stored, or the location is a local file for the
    // embedded engine) and lc_ctype=WIN1252. Throws
    // DatabaseError when location or user is missing, or the store fails.
    QStringList connectionParams() const;
    // Throws DatabaseError with the how-to when location or user is missing.
    void requireComplete() const;
};
