#include "config/Commands.h"

#include "config/CommandLine.h"
#include "config/ConsoleText.h"
#include "config/PasswordPrompt.h"
#include "base/DatabaseError.h"
#include "base/Secret.h"
#include "db/net/ServerAddress.h"
#include "db/settings/ConnectionSettings.h"
#include "db/settings/IniFile.h"
#include "db/settings/PasswordStore.h"

#ifdef Q_OS_WIN
#include "db/settings/MachineFolder.h"
#endif

#include <QCommandLineParser>
#include <QDir>
#include <QScopeGuard>

#include <map>
#include <optional>

namespace {

using Field = ConnectionSettings::Field;

const char* nameOf(Field field)
{
    return field == ConnectionSettings::Location ? "o local" : field == ConnectionSettings::User ? "o usuário" : "a função";
}

bool complete(const ConnectionSettings& settings)
{
    return !settings.location.isEmpty() && !settings.user.isEmpty() && settings.problem(ConnectionSettings::Location).isEmpty()
           && settings.problem(ConnectionSettings::User).isEmpty();
}

// Where a value comes from, without its article: "política de grupo (…)"
// is feminine, the files masculine.
QString placeOf(const QString& from)
{
    if (from == ConnectionSettings::kPolicySource)
        return QStringLiteral("política de grupo (%1)").arg(from);
    if (from == ConnectionSettings::iniPath(SettingsScope::User))
        return QStringLiteral("arquivo deste usuário, %1").arg(QDir::toNativeSeparators(from));
    return QStringLiteral("arquivo para todos os usuários, %1").arg(QDir::toNativeSeparators(from));
}

// "o arquivo …, F," as a sentence's subject; "do arquivo …, F" after "vale".
QString sourceName(const QString& from)
{
    return from == ConnectionSettings::kPolicySource ? QStringLiteral("a ") + placeOf(from)
                                                     : QStringLiteral("o ") + placeOf(from) + QLatin1Char(',');
}

QString originOf(const QString& from)
{
    return (from == ConnectionSettings::kPolicySource ? QStringLiteral("da ") : QStringLiteral("do ")) + placeOf(from);
}

// What a set tells of a value it wrote or took out, when another layer's
// is the one in effect.
void sayWhatCounts(const ConnectionSettings& after, const IniFile& written, Field field, const QString& value,
                   bool unset)
{
    const QString& from = after.from(field);
    const QString now = after.value(field);
    if (unset) {
        if (now.isEmpty())
            out() << "Nenhum arquivo define mais " << nameOf(field) << ".\n";
        else
            out() << "Agora vale " << nameOf(field) << " " << originOf(from) << ": " << now << '\n';
        return;
    }
    if (now.isEmpty() || from == written.path())
        return;
    if (from == ConnectionSettings::kPolicySource)
        err() << "Aviso: a política de grupo (" << from << ") define " << nameOf(field)
              << ", que vale no lugar do valor gravado enquanto ela o definir.\n";
    else if (value.isEmpty())
        err() << "Aviso: " << sourceName(from) << " define " << nameOf(field) << " (" << now
              << "), que vale para este usuário; tirá-la dele é com o administrador da máquina.\n";
    else if (from == ConnectionSettings::iniPath(SettingsScope::User))
        err() << "Aviso: " << sourceName(from) << " define " << nameOf(field)
              << ", que vale para ele no lugar do valor para todos os usuários.\n";
}

} // namespace

int setCommand(const QCommandLineParser& args)
{
    const bool readPassword = args.isSet(QStringLiteral("password-stdin"));
    const SettingsScope scope = args.isSet(QStringLiteral("all-users")) ? SettingsScope::AllUsers : SettingsScope::User;
    // Each field named, with its value; an empty one takes the key out.
    std::map<Field, QString> writes;
    QList<Field> unset;
    for (const auto& [name, field] : {std::pair{QStringLiteral("location"), ConnectionSettings::Location},
                                      std::pair{QStringLiteral("user"), ConnectionSettings::User},
                                      std::pair{QStringLiteral("role"), ConnectionSettings::Role}}) {
        if (!args.isSet(name))
            continue;
        const QString value = args.value(name).trimmed();
        if (value.isEmpty() && field != ConnectionSettings::Role)
            return usage(QStringLiteral("o valor de --%1 está vazio").arg(name));
        // What the command line could not decode arrives as U+FFFD.
        if (value.contains(QChar::ReplacementCharacter))
            return refuse(QStringLiteral("O valor de --%1 tem um caractere que a linha de comando não trouxe como "
                                         "texto (U+FFFD).")
                              .arg(name));
        writes[field] = value;
    }
    for (const QString& name : args.values(QStringLiteral("unset"))) {
        const auto field = name == QLatin1String("location") ? std::optional(ConnectionSettings::Location)
                           : name == QLatin1String("user")    ? std::optional(ConnectionSettings::User)
                           : name == QLatin1String("role")    ? std::optional(ConnectionSettings::Role)
                                                              : std::nullopt;
        if (!field)
            return usage(QStringLiteral("--unset recebe location, user ou role (veio %1)").arg(name));
        if (writes.count(*field))
            return usage(QStringLiteral("--unset %1 e --%1 juntos").arg(name));
        writes[*field] = QString();
        unset << *field;
    }
    if (writes.empty() && !readPassword)
        return usage(QStringLiteral(
            "set precisa de ao menos uma destas: --location, --user, --role, --unset, --password-stdin"));
    if (scope == SettingsScope::AllUsers && readPassword)
        return refuse(QStringLiteral("A senha fica no cofre de credenciais de cada usuário, não no arquivo para todos "
                                     "os usuários: guarde-a como o usuário que vai usar o Gôndola, com "
                                     "gondola-config set --password-stdin."));

#ifdef Q_OS_WIN
    // Windows lets any user create the machine's file where it is missing;
    // only an administrator may decide for every user of the station.
    if (scope == SettingsScope::AllUsers && !MachineFolder::mayChange())
        return refuse(QStringLiteral("O arquivo para todos os usuários (%1) só é alterado com os direitos de "
                                     "administrador: rode o comando num Prompt de Comando aberto como "
                                     "administrador.")
                          .arg(QDir::toNativeSeparators(ConnectionSettings::iniPath(scope))));
#endif

    // The file edited in memory first: what it would leave in effect is
    // known, and checked, before anything is written.
    const ConnectionSettings before = ConnectionSettings::load();
    IniFile file = ConnectionSettings::file(scope);
    if (!file.problem().isEmpty())
        return refuse(file.problem());
    for (const Field field : {ConnectionSettings::Location, ConnectionSettings::User, ConnectionSettings::Role}) {
        const QString why = writes.count(field) ? ConnectionSettings::put(file, field, writes[field])
                                                : ConnectionSettings::problemIn(file, field);
        if (!why.isEmpty())
            return refuse(why.endsWith(QLatin1Char('.')) ? why : why + QLatin1Char('.'));
    }
    // The location given is checked, whichever layer wins for this user.
    if (const auto given = writes.find(ConnectionSettings::Location);
        given != writes.end() && !given->second.isEmpty() && given->second != before.location) {
        if (const QString problem = locationFormProblem(given->second); !problem.isEmpty())
            return refuse(problem);
        if (!clientOpensPlainPaths() && isPlainLocalPath(given->second))
            return refuse(plainPathNeedsAServer(given->second).message());
    }
    const ConnectionSettings after = ConnectionSettings::loadWith(scope, file);

    // The password goes under the location and the user in effect, first:
    // when it cannot be stored, the file stays as it was.
    if (readPassword) {
        try {
            after.requireComplete();
        } catch (const DatabaseError& error) {
            return refuse(error.message());
        }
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
            after.storePassword(password);
        } catch (const DatabaseError& error) {
            return refuse(error.message());
        }
        out() << "senha guardada no cofre de credenciais para " << after.passwordKey() << '\n';
#ifdef Q_OS_WIN
        // cmd keeps the blank before a pipe: "echo senha | ..." sends "senha ".
        if (!passwordFromTerminal() && (password.endsWith(QLatin1Char(' ')) || password.endsWith(QLatin1Char('\t'))))
            err() << "Aviso: a senha lida termina em espaço e foi guardada assim. Se o espaço não faz parte da "
                     "senha, no cmd escreva-a junto da barra: echo senha| gondola-config set --password-stdin\n";
#endif
    }

    // A password is kept only for the location and the user in effect: the
    // old one goes when they change. The store is asked before the file is
    // written, and only for this user's own settings (another user's store
    // is out of reach, and root's under sudo is nobody's).
    const bool newKey = complete(before) && after.passwordKey() != before.passwordKey();
    QString storeProblem;
    bool oldStored = false;
    std::optional<bool> newStored;
    if (scope == SettingsScope::User && newKey) {
        try {
            oldStored = before.hasPassword();
            if (!readPassword && complete(after) && !isPlainLocalPath(after.location))
                newStored = after.hasPassword();
        } catch (const DatabaseError& error) {
            storeProblem = error.message();
        }
    }

    if (!writes.empty()) {
#ifdef Q_OS_WIN
        if (scope == SettingsScope::AllUsers)
            if (const std::wstring why = MachineFolder::protect(); !why.empty())
                return refuse(QString::fromStdWString(why));
#endif
        if (const QString why = file.save(); !why.isEmpty())
            return refuse(why);
        out() << "configurações gravadas em " << QDir::toNativeSeparators(file.path()) << '\n';
    }
    for (const auto& [field, value] : writes)
        sayWhatCounts(after, file, field, value, unset.contains(field));
    if (scope == SettingsScope::AllUsers && (writes.count(ConnectionSettings::Location) || writes.count(ConnectionSettings::User)))
        out() << "A senha de cada usuário fica no cofre dele, guardada para o usuário e o local em vigor: quem "
                 "passar a usar outros guarda a senha com gondola-config set --password-stdin.\n";

    if (oldStored && storeProblem.isEmpty()) {
        try {
            PasswordStore::remove(before.passwordKey());
            out() << "senha de " << before.passwordKey() << " apagada do cofre de credenciais\n";
        } catch (const DatabaseError& error) {
            storeProblem = error.message();
        }
    }
    if (newStored == false)
        out() << "Não há senha guardada para " << after.passwordKey()
              << "; guarde-a com: gondola-config set --password-stdin\n";
    if (!storeProblem.isEmpty()) {
        err() << "Aviso: as configurações foram gravadas, mas o cofre de credenciais não pôde ser consultado ("
              << storeProblem << "): a senha de " << before.passwordKey()
              << ", se houver, continua nele, e não se sabe se há senha para " << after.passwordKey()
              << ". Numa sessão gráfica deste usuário, veja com: gondola-config show\n";
        return kWrittenStoreNotAsked;
    }
    return 0;
}
