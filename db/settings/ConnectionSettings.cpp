/*
 * Merges the connection's location, user and role, field by field, from the policy and the ini
 * files, and turns the result into the parameters of the connect. loadWith puts the layers in
 * order of precedence and takes each field from the first layer that has an entry for it. A value
 * that could not be read is recorded there and thrown only later, by requireComplete or
 * connectionParams. Saving goes the other way: one scope's file is read again, edited through put
 * and written back. The password stays apart, in PasswordStore, under a key made of user and
 * location, so a change to either looks up another entry.
 */
#include "db/settings/ConnectionSettings.h"

#include "base/DatabaseError.h"
#include "db/firebird/FirebirdApi.h"
#include "base/Secret.h"
#include "db/net/ServerAddress.h"
#include "db/settings/IniFile.h"
#include "db/settings/IniLocations.h"
#include "db/settings/PasswordStore.h"

#include <QDir>
#include <QScopeGuard>
#include <QSettings>

#include <vector>

namespace {

const QString kSection = QStringLiteral("database");
// Loading and saving both loop over this list: a field left out of it would be neither read nor
// written.
constexpr ConnectionSettings::Field kFields[] = {ConnectionSettings::Location, ConnectionSettings::User,
                                                 ConnectionSettings::Role};

// One layer of values: the policy's, or a file's.
using Layer = QHash<int, IniValue>;

// "location=" with nothing after it makes no entry, so the next layer counts. An unreadable line
// does make one, with empty text and its problem, and so hides the layers below. When the whole
// file is unreadable, value() gives its problem for every key, and all three fields are blocked.
Layer fileLayer(const IniFile& file)
{
    Layer layer;
    for (const ConnectionSettings::Field field : kFields)
        if (const auto value = file.value(kSection, ConnectionSettings::keyOf(field));
            value && (!value->text.isEmpty() || !value->problem.isEmpty()))
            layer.insert(field, *value);
    return layer;
}

// Group Policy's values for the station (REG_SZ Location, User and Role
// under HKLM\Software\Policies\Gondola); none but on Windows. An empty
// value sets nothing; one that is not text is a problem of its own field.
Layer policyLayer()
{
    Layer layer;
#ifdef Q_OS_WIN
    const QSettings policy(QStringLiteral("HKEY_LOCAL_MACHINE\\Software\\Policies\\Gondola"), QSettings::NativeFormat);
    for (const auto& [name, field] : {std::pair{"Location", ConnectionSettings::Location},
                                      std::pair{"User", ConnectionSettings::User},
                                      std::pair{"Role", ConnectionSettings::Role}}) {
        const QVariant value = policy.value(QLatin1String(name));
        if (!value.isValid())
            continue;
        // QSettings gives a REG_DWORD back as a number, which toString would turn into text
        // without complaint; the check on the type makes it a problem of that field instead.
        if (value.typeId() != QMetaType::QString)
            layer.insert(field, {QString(), ConnectionSettings::kPolicySource, 0,
                                 QStringLiteral("O valor %1 em %2 não é um texto (REG_SZ); peça ao administrador da "
                                                "política de grupo que o defina como texto.")
                                     .arg(QLatin1String(name), ConnectionSettings::kPolicySource)});
        else if (!value.toString().isEmpty())
            layer.insert(field, {value.toString(), ConnectionSettings::kPolicySource, 0, QString()});
    }
#endif
    return layer;
}

} // namespace

const QString ConnectionSettings::kPolicySource = QStringLiteral("HKLM\\Software\\Policies\\Gondola");

QString ConnectionSettings::keyOf(Field field)
{
    switch (field) {
    case Location:
        return QStringLiteral("location");
    case User:
        return QStringLiteral("user");
    case Role:
        return QStringLiteral("role");
    // A mask, not a field, so it has no key.
    case AllFields:
        break;
    }
    return {};
}

const QString& ConnectionSettings::value(Field field) const { return valueIn(*this, field); }

const QString& ConnectionSettings::from(Field field) const { return fromIn(*this, field); }

ConnectionSettings ConnectionSettings::load() { return loadWith(SettingsScope::User, file(SettingsScope::User)); }

ConnectionSettings ConnectionSettings::loadWith(SettingsScope scope, const IniFile& replacing)
{
    // Each file read once; the first layer that sets a value gives it,
    // the policy first.
    std::vector<Layer> layers{policyLayer(),
                              fileLayer(scope == SettingsScope::User ? replacing : IniFile::read(IniLocations::userFile()))};
    // The order of this list is the order of precedence. For AllUsers, only its first file is
    // replaced; the others are still read from disk.
    const QStringList machine = IniLocations::machineFiles();
    for (qsizetype i = 0; i < machine.size(); ++i)
        layers.push_back(fileLayer(scope == SettingsScope::AllUsers && i == 0 ? replacing : IniFile::read(machine[i])));
    ConnectionSettings settings;
    // Fields are settled independently. If the policy sets only the role, the user's file only the
    // user, and a machine file both user and location, the result takes one value from each of the
    // three.
    for (const Field field : kFields) {
        QString& value = valueIn(settings, field);
        QString& from = fromIn(settings, field);
        for (const Layer& layer : layers) {
            if (const auto found = layer.constFind(field); found != layer.cend()) {
                value = found->text;
                from = found->file;
                if (!found->problem.isEmpty())
                    settings.m_problems.insert(field, found->problem);
                // The search ends at a problem too: otherwise a damaged line would quietly give
                // way to a lower layer's value, and the program could connect somewhere else.
                break;
            }
        }
    }
    return settings;
}

IniFile ConnectionSettings::file(SettingsScope scope) { return IniFile::read(iniPath(scope)); }

// What comes back is the end of a sentence, not a whole message: save sets it after the key and
// the path.
QString ConnectionSettings::put(IniFile& file, Field field, const QString& value)
{
    if (value.isEmpty()) {
        file.remove(kSection, keyOf(field));
        return {};
    }
    return file.setValue(kSection, keyOf(field), value);
}

QString ConnectionSettings::problemIn(const IniFile& file, Field field)
{
    const auto value = file.value(kSection, keyOf(field));
    return value ? value->problem : QString();
}

void ConnectionSettings::save(SettingsScope scope, int fields) const
{
    IniFile ini = file(scope);
    // A file with a problem of its own was parsed into no lines, so writing it back would wipe
    // what it holds.
    if (!ini.problem().isEmpty())
        throw DatabaseError(ini.problem());
    for (const Field field : kFields) {
        // The fields are bits: with Location | Role, which is 5, User (2) gives 5 & 2 = 0 and its
        // line stays as it is on disk.
        if (!(fields & field))
            continue;
        // These edits are in memory only, so a throw here, even at the last field, leaves the disk
        // as it was.
        if (const QString why = put(ini, field, value(field)); !why.isEmpty())
            throw DatabaseError(QStringLiteral("Não foi possível gravar %1 em %2: %3.")
                                    .arg(keyOf(field), QDir::toNativeSeparators(ini.path()), why));
    }
    if (const QString why = ini.save(); !why.isEmpty())
        throw DatabaseError(why);
}

QString ConnectionSettings::iniPath(SettingsScope scope) { return IniLocations::fileOf(scope); }

bool ConnectionSettings::hasPassword() const { return PasswordStore::read(passwordKey()).has_value(); }

// The key comes from user and location as they stand at the call, so both must hold their final
// values first.
void ConnectionSettings::storePassword(const QString& password) const
{
    PasswordStore::write(passwordKey(), password);
}

void ConnectionSettings::requireComplete() const
{
    // Problems go first: an unreadable value is also empty, and would otherwise be reported as
    // missing. The role may be absent, so connectionParams checks it.
    for (const Field field : {Location, User})
        if (!problem(field).isEmpty())
            throw DatabaseError(problem(field));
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
    // This must come before the store is asked, since the key is built from the location and user
    // it checks.
    requireComplete();
    if (!problem(Role).isEmpty())
        throw DatabaseError(problem(Role));
    // The embedded engine checks no password: a machine without a
    // credential store can still open a local database.
    std::optional<QString> password =
        isPlainLocalPath(location) ? std::optional<QString>() : PasswordStore::read(passwordKey());
    // Only the line below keeps it, and its holder wipes that.
    auto wipe = qScopeGuard([&] {
        if (password)
            wipeSecret(*password);
    });
    // A local path counts as stored although nothing was looked up, because there a missing
    // password is no cause for a warning.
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
    // Without a role the parameter is left out altogether, not sent empty.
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
    // Other errors pass through untouched. The new texts below keep the code and SQLSTATE, so a
    // caller that tests them still sees a refused login.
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
