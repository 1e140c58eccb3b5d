#include "db/settings/ConnectionSettings.h"

#include "db/firebird/DatabaseError.h"
#include "db/firebird/FirebirdApi.h"
#include "db/firebird/Secret.h"
#include "db/firebird/ServerAddress.h"
#include "db/settings/PasswordStore.h"

#include <QScopeGuard>
#include <QSettings>

namespace {

QSettings openIni()
{
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("gondola"), QStringLiteral("gondola"));
}

const QString kLocationKey = QStringLiteral("database/location");
const QString kUserKey = QStringLiteral("database/user");
const QString kRoleKey = QStringLiteral("database/role");

} // namespace

ConnectionSettings ConnectionSettings::load()
{
    QSettings ini = openIni();
    ConnectionSettings settings;
    settings.location = ini.value(kLocationKey).toString();
    settings.user = ini.value(kUserKey).toString();
    settings.role = ini.value(kRoleKey).toString();
    return settings;
}

void ConnectionSettings::save() const
{
    QSettings ini = openIni();
    ini.setValue(kLocationKey, location);
    ini.setValue(kUserKey, user);
    if (role.isEmpty())
        ini.remove(kRoleKey);
    else
        ini.setValue(kRoleKey, role);
    ini.sync();
    if (ini.status() != QSettings::NoError)
        throw DatabaseError(QStringLiteral("Não foi possível gravar as configurações em %1.").arg(ini.fileName()));
}

QString ConnectionSettings::iniPath() { return openIni().fileName(); }

bool ConnectionSettings::hasPassword() const { return PasswordStore::read(passwordKey()).has_value(); }

void ConnectionSettings::storePassword(const QString& password) const
{
    PasswordStore::write(passwordKey(), password);
}

void ConnectionSettings::requireComplete() const
{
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

QStringList ConnectionSettings::connectionParams(bool* passwordStored) const
{
    requireComplete();
    // The embedded engine checks no password: a machine without a
    // credential store can still open a local database.
    std::optional<QString> password =
        isPlainLocalPath(location) ? std::optional<QString>() : PasswordStore::read(passwordKey());
    // Only the line below keeps it, and its holder wipes that.
    auto wipe = qScopeGuard([&] {
        if (password)
            wipeSecret(*password);
    });
    if (passwordStored)
        *passwordStored = password.has_value() || isPlainLocalPath(location);
    if (password && password->contains(QChar(u'\0')))
        throw DatabaseError(QStringLiteral("A senha guardada para %1 tem um caractere nulo, que a conexão não pode "
                                           "levar ao servidor. Guarde-a de novo com: "
                                           "gondola-config set --password-stdin")
                                .arg(passwordKey()),
                            0, QString::fromLatin1(kConversionSqlState));
    // None stored: an empty one goes, as a server with a trusted login expects.
    QStringList params{QStringLiteral("user_name=") + user, QStringLiteral("password=") + password.value_or(QString()),
                       QStringLiteral("lc_ctype=WIN1252")};
    if (!role.isEmpty())
        params << QStringLiteral("sql_role_name=") + role;
    return params;
}

QString ConnectionSettings::noPasswordStored() const
{
    return QStringLiteral("Não há senha guardada para %1; a conexão vai sem senha. Guarde-a com: "
                          "gondola-config set --password-stdin")
        .arg(passwordKey());
}

DatabaseError ConnectionSettings::explainConnectFailure(const DatabaseError& error, bool passwordStored) const
{
    if (passwordStored || error.code() != isc_login)
        return error;
    return DatabaseError(QStringLiteral("Não há senha guardada para %1, e o servidor recusou a conexão sem senha (%2). "
                                        "Guarde-a com: gondola-config set --password-stdin")
                             .arg(passwordKey(), error.message()),
                         error.code(), error.sqlState());
}
