#pragma once

#include "base/DatabaseError.h"

#include <QString>
#include <QStringList>

// The gondola.ini files: the user's own, and the machine's, for every user
// of the station (an administrator's: %ProgramData%\gondola on Windows; on
// Linux gondola/ in each folder of XDG_CONFIG_DIRS, /etc/xdg by default,
// written in the first). A value in the user's file wins. On Windows, Group
// Policy's values (kPolicySource) win over both.
enum class SettingsScope { User, AllUsers };

// The deployment settings of the connection: location, user and role in
// the gondola.ini files, the password in the user's credential store under
// passwordKey().
class ConnectionSettings {
public:
    QString location;
    QString user;
    // The SQL role the connection takes, whose rights then count; empty:
    // none, only the user's own and PUBLIC's.
    QString role;
    // The file each value was read from (kPolicySource for Group Policy's);
    // empty when none sets it.
    QString locationFrom;
    QString userFrom;
    QString roleFrom;

    enum Field { Location = 1, User = 2, Role = 4, AllFields = 7 };
    // Where Group Policy's values are: REG_SZ Location, User and Role.
    static const QString kPolicySource;

    // The values as they are now on disk and in the policy (empty when not
    // set). Throws DatabaseError when a file holds a line it cannot read as
    // written, or the policy a value that is not text.
    static ConnectionSettings load();
    // Writes the fields named into the file of the scope (an empty role is
    // taken out of it); the password goes through storePassword.
    void save(SettingsScope scope = SettingsScope::User, int fields = AllFields) const;
    static QString iniPath(SettingsScope scope = SettingsScope::User);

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
    // a login says, in Portuguese, that none is stored, or that the one
    // stored was refused and how to store the current one; the server's
    // own text follows.
    DatabaseError explainConnectFailure(const DatabaseError& error, bool passwordStored) const;
    // The warning for a connection that goes without a password.
    QString noPasswordStored() const;
    // Throws DatabaseError with the how-to when location or user is missing.
    void requireComplete() const;
};
