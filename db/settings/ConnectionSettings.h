#pragma once

#include "base/DatabaseError.h"
#include "db/settings/IniLocations.h"

#include <QHash>
#include <QString>
#include <QStringList>

class IniFile;

// The layers of the settings: the gondola.ini files (IniLocations.h says
// where they are, IniFile.h how they are read and written), the user's own
// and the machine's for every user. A value in the user's file wins. On
// Windows, Group Policy's values (kPolicySource) win over both. An empty
// value sets nothing: the next layer's counts.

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
    // set). A value that cannot be read as written (a line not in the
    // file's encoding, a file that cannot be read, a policy value that is
    // not text) is left empty, with its reason in problem(); it hides the
    // layers under it, and nothing else.
    static ConnectionSettings load();
    // The same, with FILE standing for the scope's file: what a set would
    // leave in effect, before anything is written.
    static ConnectionSettings loadWith(SettingsScope scope, const IniFile& file);
    // The scope's file as it is now, to edit with put and save.
    static IniFile file(SettingsScope scope);
    // FIELD's key in FILE becomes VALUE; an empty one takes the key out, so
    // that the next layer's value counts. Returns why it cannot be written.
    static QString put(IniFile& file, Field field, const QString& value);
    // Why FIELD's value in FILE cannot be read as written; empty when it can.
    static QString problemIn(const IniFile& file, Field field);
    // The key of FIELD in the files ("location", "user", "role").
    static QString keyOf(Field field);
    // Writes the fields named into the file of the scope (an empty one is
    // taken out of it); the password goes through storePassword. Throws
    // DatabaseError when the file cannot be written; nothing is changed then.
    void save(SettingsScope scope = SettingsScope::User, int fields = AllFields) const;
    static QString iniPath(SettingsScope scope = SettingsScope::User);

    // Why FIELD could not be read; empty when it was, or nothing sets it.
    QString problem(Field field) const { return m_problems.value(field); }
    // FIELD's value, and the file (or kPolicySource) it came from.
    const QString& value(Field field) const;
    const QString& from(Field field) const;

    QString passwordKey() const { return user + QLatin1Char('@') + location; }
    // Throws DatabaseError when the credential store fails.
    bool hasPassword() const;
    void storePassword(const QString& password) const;

    // The connection parameters for these settings: user_name, password
    // (empty when none is stored, or the location is a local file for the
    // embedded engine, which checks none), lc_ctype=WIN1252 and the role
    // (sql_role_name) when there is one; whether a
    // password was stored goes to passwordStored. Throws DatabaseError when
    // location or user is missing, any value could not be read, or the store
    // fails.
    QStringList connectionParams(bool* passwordStored = nullptr) const;
    // What the operator reads of a failed connect: the server's refusal of
    // a login says, in Portuguese, that none is stored, or that the one
    // stored was refused and how to store the current one; the server's
    // own text follows.
    DatabaseError explainConnectFailure(const DatabaseError& error, bool passwordStored) const;
    // The warning for a connection that goes without a password.
    QString noPasswordStored() const;
    // Throws DatabaseError with the how-to when location or user is missing,
    // or with its problem() when one of them could not be read.
    void requireComplete() const;

private:
    template <class Settings> static auto& valueIn(Settings& s, Field field)
    {
        return field == Location ? s.location : field == User ? s.user : s.role;
    }
    template <class Settings> static auto& fromIn(Settings& s, Field field)
    {
        return field == Location ? s.locationFrom : field == User ? s.userFrom : s.roleFrom;
    }
    QHash<int, QString> m_problems;
};
