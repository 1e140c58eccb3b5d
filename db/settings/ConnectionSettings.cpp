#include "db/settings/ConnectionSettings.h"

#include "base/DatabaseError.h"
#include "db/firebird/FirebirdApi.h"
#include "base/Secret.h"
#include "db/net/ServerAddress.h"
#include "db/settings/IniValue.h"
#include "db/settings/PasswordStore.h"

#include <QDir>
#include <QScopeGuard>
#include <QSettings>

#include <vector>

namespace {

// The machine's files, in the order they count: on Linux each folder of
// XDG_CONFIG_DIRS (/etc/xdg when unset), as the XDG rules have it.
QStringList machineIniPaths()
{
#ifdef Q_OS_WIN
    return {QSettings(QSettings::IniFormat, QSettings::SystemScope, QStringLiteral("gondola"), QStringLiteral("gondola"))
                .fileName()};
#else
    QStringList paths;
    for (const QString& dir : qEnvironmentVariable("XDG_CONFIG_DIRS").split(QLatin1Char(':'), Qt::SkipEmptyParts))
        if (QDir::isAbsolutePath(dir))
            paths << QDir::cleanPath(dir) + QStringLiteral("/gondola/gondola.ini");
    if (paths.isEmpty())
        paths << QStringLiteral("/etc/xdg/gondola/gondola.ini");
    return paths;
#endif
}

QSettings openIni(SettingsScope scope)
{
    if (scope == SettingsScope::AllUsers)
        return QSettings(machineIniPaths().constFirst(), QSettings::IniFormat);
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("gondola"), QStringLiteral("gondola"));
}

const QString kSection = QStringLiteral("database");
const QString kLocationKey = QStringLiteral("location");
const QString kUserKey = QStringLiteral("user");
const QString kRoleKey = QStringLiteral("role");

// Group Policy's values for the station (REG_SZ Location, User and Role
// under HKLM\Software\Policies\Gondola), by the files' keys; none but on
// Windows. An empty value sets nothing.
QHash<QString, IniValue> policyValues()
{
    QHash<QString, IniValue> values;
#ifdef Q_OS_WIN
    const QSettings policy(QStringLiteral("HKEY_LOCAL_MACHINE\\Software\\Policies\\Gondola"), QSettings::NativeFormat);
    for (const auto& [name, key] : {std::pair{"Location", kLocationKey}, std::pair{"User", kUserKey},
                                    std::pair{"Role", kRoleKey}}) {
        const QVariant value = policy.value(QLatin1String(name));
        if (!value.isValid())
            continue;
        if (value.typeId() != QMetaType::QString)
            throw DatabaseError(QStringLiteral("O valor %1 em %2 não é um texto (REG_SZ); peça ao administrador da "
                                               "política de grupo que o defina como texto.")
                                    .arg(QLatin1String(name), ConnectionSettings::kPolicySource));
        if (!value.toString().isEmpty())
            values.insert(key, {value.toString(), ConnectionSettings::kPolicySource});
    }
#endif
    return values;
}

} // namespace

const QString ConnectionSettings::kPolicySource = QStringLiteral("HKLM\\Software\\Policies\\Gondola");

ConnectionSettings ConnectionSettings::load()
{
    // Each file read once; the first that sets a value gives it, after the
    // policy, which wins over them all.
    std::vector<QHash<QString, IniValue>> files{policyValues()};
    for (const QString& file : QStringList{iniPath(SettingsScope::User)} + machineIniPaths())
        files.push_back(readIniSection(file, kSection));
    auto read = [&](const QString& key, QString& value, QString& from) {
        for (const QHash<QString, IniValue>& values : files) {
            if (const auto found = values.constFind(key); found != values.cend()) {
                value = found->text;
                from = found->file;
                return;
            }
        }
    };
    ConnectionSettings settings;
    read(kLocationKey, settings.location, settings.locationFrom);
    read(kUserKey, settings.user, settings.userFrom);
    read(kRoleKey, settings.role, settings.roleFrom);
    return settings;
}

void ConnectionSettings::save(SettingsScope scope, int fields) const
{
    QSettings ini = openIni(scope);
    const QHash<QString, IniValue> kept = readIniSection(ini.fileName(), kSection);
    auto write = [&](int field, const QString& key, const QString& value) {
        const QString path = kSection + QLatin1Char('/') + key;
        if (fields & field) {
            if (field == Role && value.isEmpty())
                ini.remove(path);
            else
                ini.setValue(path, value);
        } else if (kept.contains(key)) {
            // QSettings would write back what it read: a value a person wrote
            // with lone backslashes goes back as this reader takes it.
            ini.setValue(path, kept.value(key).text);
        }
    };
    write(Location, kLocationKey, location);
    write(User, kUserKey, user);
    write(Role, kRoleKey, role);
    ini.sync();
    if (ini.status() != QSettings::NoError)
        throw DatabaseError(QStringLiteral("Não foi possível gravar as configurações em %1.").arg(ini.fileName()));
}

QString ConnectionSettings::iniPath(SettingsScope scope) { return openIni(scope).fileName(); }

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
    if (error.code() != isc_login)
        return error;
    if (passwordStored)
        return DatabaseError(QStringLiteral("O servidor recusou o usuário e a senha guardados para %1: a senha pode ter "
                                            "mudado no servidor, ou o usuário pode não existir mais (o servidor não "
                                            "diz qual dos dois). Guarde a senha atual com: gondola-config "
                                            "set --password-stdin; se for o usuário, peça-o ao administrador do banco. "
                                            "O servidor disse: %2")
                                 .arg(passwordKey(), error.message()),
                             error.code(), error.sqlState());
    return DatabaseError(QStringLiteral("Não há senha guardada para %1, e o servidor recusou a conexão sem senha (%2). "
                                        "Guarde-a com: gondola-config set --password-stdin")
                             .arg(passwordKey(), error.message()),
                         error.code(), error.sqlState());
}
