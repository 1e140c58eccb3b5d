/*
 * Keeps location and user in an ini file and the password in the credential store, and joins both
 * into connection parameters. The ini file is opened afresh for each load or save, so no values
 * are cached between calls.
 */
#include "ConnectionSettings.h"

#include "DatabaseError.h"
#include "PasswordStore.h"
#include "ServerReachability.h"

#include <QSettings>

namespace {

// QSettings cannot be copied; returning the temporary directly works because C++17 builds it in
// the caller's variable.
QSettings openIni()
{
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("gondola"), QStringLiteral("gondola"));
}

// The part before the slash becomes the ini section: the value is "location" under [database].
const QString kLocationKey = QStringLiteral("database/location");
const QString kUserKey = QStringLiteral("database/user");

} // namespace

ConnectionSettings ConnectionSettings::load()
{
    QSettings ini = openIni();
    ConnectionSettings settings;
    settings.location = ini.value(kLocationKey).toString();
    settings.user = ini.value(kUserKey).toString();
    return settings;
}

void ConnectionSettings::save() const
{
    QSettings ini = openIni();
    ini.setValue(kLocationKey, location);
    ini.setValue(kUserKey, user);
    // setValue may only change memory. sync writes the file, so the status is meaningful only
    // after it.
    ini.sync();
    if (ini.status() != QSettings::NoError)
        throw DatabaseError(QStringLiteral("Não foi possível gravar as configurações em %1.").arg(ini.fileName()));
}

QString ConnectionSettings::iniPath() { return openIni().fileName(); }

// Tells whether an entry exists, not whether its text is empty.
bool ConnectionSettings::hasPassword() const { return PasswordStore::read(passwordKey()).has_value(); }

void ConnectionSettings::storePassword(const QString& password) const
{
    PasswordStore::write(passwordKey(), password);
}

void ConnectionSettings::requireComplete() const
{
    // Both gaps are gathered for one message: with neither set it says "falta o local do banco de
    // dados e o usuário". Values of blanks only count as missing.
    QStringList missing;
    if (location.trimmed().isEmpty())
        missing << QStringLiteral("o local do banco de dados");
    if (user.trimmed().isEmpty())
        missing << QStringLiteral("o usuário");
    if (missing.isEmpty())
        return;
    throw DatabaseError(QStringLiteral("A conexão com o banco de dados não está configurada (falta %1). "
                                       "Configure-a com: gondola-config set --location SERVIDOR:CAMINHO "
                                       "--user USUÁRIO --password-stdin")
                            .arg(missing.join(QStringLiteral(" e "))));
}

QStringList ConnectionSettings::connectionParams() const
{
    // Must come first, because the password's key is built from user and location.
    requireComplete();
    // The embedded engine checks no password: a machine without a
    // credential store can still open a local database.
    const QString password =
        isPlainLocalPath(location) ? QString() : PasswordStore::read(passwordKey()).value_or(QString());
    // The parameters travel as C strings, so the password would be cut at the null. The message
    // names the key, not the password.
    if (password.contains(QChar(u'\0')))
        throw DatabaseError(QStringLiteral("A senha guardada para %1 tem um caractere nulo, que a conexão não pode "
                                           "levar ao servidor. Guarde-a de novo com: "
                                           "gondola-config set --password-stdin")
                                .arg(passwordKey()),
                            0, QString::fromLatin1(kConversionSqlState));
    return {QStringLiteral("user_name=") + user, QStringLiteral("password=") + password,
            QStringLiteral("lc_ctype=WIN1252")};
}
