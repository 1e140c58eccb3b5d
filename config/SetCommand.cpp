#include "config/Commands.h"

#include "config/CommandLine.h"
#include "config/ConsoleText.h"
#include "config/PasswordPrompt.h"
#include "base/DatabaseError.h"
#include "base/Secret.h"
#include "db/net/ServerAddress.h"
#include "db/settings/ConnectionSettings.h"
#include "db/settings/PasswordStore.h"

#include <QCommandLineParser>
#include <QDir>
#include <QScopeGuard>

#include <tuple>

int setCommand(const QCommandLineParser& args)
{
    const ConnectionSettings before = ConnectionSettings::load();
    ConnectionSettings settings = before;
    const bool readPassword = args.isSet(QStringLiteral("password-stdin"));
    const SettingsScope scope = args.isSet(QStringLiteral("all-users")) ? SettingsScope::AllUsers : SettingsScope::User;
    int changed = 0;
    for (const auto& [name, field, flag] : {std::tuple{QStringLiteral("location"), &settings.location,
                                                        ConnectionSettings::Location},
                                            std::tuple{QStringLiteral("user"), &settings.user, ConnectionSettings::User}}) {
        if (!args.isSet(name))
            continue;
        const QString value = args.value(name).trimmed();
        if (value.isEmpty())
            return usage(QStringLiteral("o valor de --%1 está vazio").arg(name));
        *field = value;
        changed |= flag;
    }
    if (args.isSet(QStringLiteral("role"))) {
        // "" takes the role away.
        settings.role = args.value(QStringLiteral("role")).trimmed();
        changed |= ConnectionSettings::Role;
    }
    if (!changed && !readPassword)
        return usage(QStringLiteral("set precisa de ao menos uma destas: --location, --user, --role, --password-stdin"));
    if (scope == SettingsScope::AllUsers && readPassword)
        return refuse(QStringLiteral("A senha fica no cofre de credenciais de cada usuário, não no arquivo para todos "
                                     "os usuários: guarde-a como o usuário que vai usar o Gôndola, com "
                                     "gondola-config set --password-stdin."));
    if (const QString problem = locationFormProblem(settings.location);
        !problem.isEmpty() && settings.location != before.location)
        return refuse(problem);
    if (!clientOpensPlainPaths() && isPlainLocalPath(settings.location) && settings.location != before.location)
        return refuse(plainPathNeedsAServer(settings.location).message());

    // The password first: when it cannot be stored, the file stays as it was.
    if (readPassword) {
        settings.requireComplete();
        QString password;
        auto wipe = qScopeGuard([&] { wipeSecret(password); });
        try {
            password = readPasswordLine().value_or(QString());
        } catch (const PasswordTextError& error) {
            return refuse(error.why);
        }
        if (password.isEmpty())
            return refuse(QStringLiteral("A senha lida da entrada padrão está vazia."));
        // The connection hands the password over as a C string: a null
        // character would end it there. Anything else the server takes.
        if (password.contains(QChar(u'\0')))
            return refuse(QStringLiteral("A senha tem um caractere nulo, que a conexão não pode levar ao servidor."));
        try {
            settings.storePassword(password);
        } catch (const DatabaseError& error) {
            return refuse(error.message());
        }
        out() << "senha guardada no cofre de credenciais\n";
#ifdef Q_OS_WIN
        // cmd keeps the blank before a pipe: "echo senha | ..." sends "senha ".
        if (!passwordFromTerminal() && (password.endsWith(QLatin1Char(' ')) || password.endsWith(QLatin1Char('\t'))))
            err() << "Aviso: a senha lida termina em espaço e foi guardada assim. Se o espaço não faz parte da "
                     "senha, no cmd escreva-a junto da barra: echo senha| gondola-config set --password-stdin\n";
#endif
    }
    if (changed) {
        settings.save(scope, changed);
        out() << "configurações gravadas em " << QDir::toNativeSeparators(ConnectionSettings::iniPath(scope)) << '\n';
    }
    // What the policy sets counts for every user, and what the user's own
    // file sets for this user, over the value just written.
    settings = ConnectionSettings::load();
    const QString own = ConnectionSettings::iniPath(SettingsScope::User);
    for (const auto& [field, name, from] : {std::tuple{int(ConnectionSettings::Location), "o local", settings.locationFrom},
                                            std::tuple{int(ConnectionSettings::User), "o usuário", settings.userFrom},
                                            std::tuple{int(ConnectionSettings::Role), "a função", settings.roleFrom}}) {
        if (!(changed & field))
            continue;
        if (from == ConnectionSettings::kPolicySource)
            err() << "Aviso: a política de grupo (" << from << ") define " << name
                  << ", que vale no lugar do valor gravado enquanto ela o definir.\n";
        else if (scope == SettingsScope::AllUsers && from == own)
            err() << "Aviso: o arquivo deste usuário, " << QDir::toNativeSeparators(own) << ", define " << name
                  << ", que vale para ele no lugar do valor para todos os usuários.\n";
    }

    const bool newKey = settings.passwordKey() != before.passwordKey();
    // A password is kept only for the location and the user configured.
    if (newKey && !before.location.isEmpty() && !before.user.isEmpty() && before.hasPassword()) {
        PasswordStore::remove(before.passwordKey());
        out() << "senha de " << before.passwordKey() << " apagada do cofre de credenciais\n";
    }
    if (!readPassword && newKey && !settings.location.isEmpty() && !settings.user.isEmpty()
        && !isPlainLocalPath(settings.location) && !settings.hasPassword())
        out() << "Não há senha guardada para " << settings.passwordKey()
              << "; guarde-a com: gondola-config set --password-stdin\n";
    return 0;
}
