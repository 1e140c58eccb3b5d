/*
 * Turns the arguments of gondola-config into a call to one command and returns its exit code. A
 * single static table describes the commands; runConfigCommandLine finds the entry by name, gives
 * its options to a fresh QCommandLineParser and calls its run function with the result. printUsage
 * writes the help from the same table, so a new option or command needs an entry there to be both
 * accepted and listed. Calls that cannot be parsed end in usage, which returns 2, with
 * parseProblem choosing the words.
 */
#include "config/CommandLine.h"

#include "config/Commands.h"
#include "config/ConsoleText.h"

#include <algorithm>

namespace {

// Takes the value's name before the description, the reverse of Qt's constructor. An empty
// valueName makes the option a flag that takes no value.
QCommandLineOption option(const QString& name, const QString& valueName = {}, const QString& description = {})
{
    return QCommandLineOption(name, description, valueName);
}

// The pointer refers into the command's own list, so it lasts as long as the command, which for
// table entries is the rest of the program. Returns null when no option has that name, which
// parseProblem uses to recognise unknown ones.
const QCommandLineOption* findOption(const ConfigCommand& command, const QString& name)
{
    for (const QCommandLineOption& candidate : command.options)
        if (candidate.names().contains(name))
            return &candidate;
    return nullptr;
}

// "[--user USUÁRIO]", or "--all-users" for a required one.
QString formPart(const ConfigCommand& command, QString name)
{
    // "!all-users" gives "--all-users"; "user" gives "[--user USUÁRIO]", with the value name taken
    // from the option itself.
    const bool required = name.startsWith(QLatin1Char('!'));
    if (required)
        name.remove(0, 1);
    const QCommandLineOption* known = findOption(command, name);
    // A name in a form must belong to an option of the same command. Where asserts are compiled
    // out, a mistyped name is still printed, without a value name.
    Q_ASSERT(known);
    QString part = QStringLiteral("--") + name;
    if (known && !known->valueName().isEmpty())
        part += QLatin1Char(' ') + known->valueName();
    return required ? part : QStringLiteral("[%1]").arg(part);
}

// What QCommandLineParser refused, in the program's own words.
QString parseProblem(const QCommandLineParser& parser, const ConfigCommand& command, const QStringList& args)
{
    // Reduces an argument to the name findOption knows: "--user=ANA" becomes "user".
    const auto nameOf = [](const QString& arg) {
        QString name = arg.section(QLatin1Char('='), 0, 0);
        while (name.startsWith(QLatin1Char('-')))
            name.remove(0, 1);
        return name;
    };
    if (!parser.unknownOptionNames().isEmpty()) {
        // The parser reports names without their dashes, so the arguments are searched to quote
        // the option as it was typed, minus any "=value".
        for (const QString& arg : args)
            if (arg.startsWith(QLatin1Char('-')) && !findOption(command, nameOf(arg)))
                return QStringLiteral("opção desconhecida: %1").arg(arg.section(QLatin1Char('='), 0, 0));
        // Reached when no argument matches by its whole name. "-user" with one dash is read by the
        // parser as the letters u, s, e and r, yet its full name is known to findOption, so the
        // first refused letter is quoted.
        return QStringLiteral("opção desconhecida: --%1").arg(parser.unknownOptionNames().first());
    }
    // A value option in last place with no "=" has nothing left to take as its value, as in "set
    // --user".
    if (const QCommandLineOption* last = args.isEmpty() ? nullptr : findOption(command, nameOf(args.last()));
        last && !last->valueName().isEmpty() && !args.last().contains(QLatin1Char('=')))
        return QStringLiteral("falta o valor de %1").arg(args.last());
    // Covers a flag given a value: "--all-users=1" is answered with "--all-users não recebe
    // valor".
    for (const QString& arg : args)
        if (const QCommandLineOption* flag = findOption(command, nameOf(arg));
            flag && flag->valueName().isEmpty() && arg.contains(QLatin1Char('=')))
            return QStringLiteral("%1 não recebe valor").arg(arg.section(QLatin1Char('='), 0, 0));
    // Whatever the cases above do not recognise keeps Qt's own text.
    return parser.errorText();
}

// The forms of a location this platform's client takes.
QString locationHelp()
{
#ifdef Q_OS_WIN
    // The continuation lines carry their own indent, because printUsage writes descriptions as
    // they are, without wrapping them.
    return QStringLiteral("LOCAL é servidor:caminho, servidor/porta:caminho, inet://servidor:porta/caminho\n"
                          "       ou um pipe nomeado, \\\\servidor\\caminho ou wnet://servidor/caminho; sem porta, o "
                          "servidor\n"
                          "       atende na porta 3050");
#else
    return QStringLiteral("LOCAL é servidor:caminho, servidor/porta:caminho, inet://servidor:porta/caminho\n"
                          "       ou o caminho de um arquivo local; sem porta, o servidor atende na porta 3050");
#endif
}

QString commandNames()
{
    // Gives "show, set, check ou forget". takeLast needs at least one name, so the table must not
    // be empty.
    QStringList names;
    for (const ConfigCommand& command : configCommands())
        names << command.name;
    const QString last = names.takeLast();
    return names.join(QStringLiteral(", ")) + QStringLiteral(" ou ") + last;
}

} // namespace

const std::vector<ConfigCommand>& configCommands()
{
    // Built on the first call and kept, so references and pointers into it stay valid. The forms
    // value {{}} is one form without options, which makes printUsage print a line for the bare
    // command; an empty outer list would print none. The entries' order is the order of the help.
    static const std::vector<ConfigCommand> table{
        {QStringLiteral("show"), {}, {{}}, {}, [](const QCommandLineParser&) { return showCommand(); }},
        {QStringLiteral("set"),
         {option(QStringLiteral("location"), QStringLiteral("LOCAL"), locationHelp()),
          option(QStringLiteral("user"), QStringLiteral("USUÁRIO")),
          option(QStringLiteral("role"), QStringLiteral("FUNÇÃO"),
                 QStringLiteral("a função (role) SQL com que a conexão entra, cujas permissões então valem; "
                                "--role \"\" tira a função")),
          option(QStringLiteral("unset"), QStringLiteral("NOME"),
                 QStringLiteral("tira do arquivo o valor NOME (location, user ou role), para que valha o do\n"
                                "       arquivo para todos os usuários (ou, com --all-users, nenhum); pode vir mais\n"
                                "       de uma vez")),
          option(QStringLiteral("all-users"), {},
                 QStringLiteral("grava no arquivo para todos os usuários da máquina (de um administrador); o "
                                "arquivo\n"
                                "       de cada usuário, quando define o mesmo valor, vale no lugar dele")),
          option(QStringLiteral("password-stdin"), {},
                 QStringLiteral("lê a senha da entrada padrão (num terminal, pede-a sem mostrá-la)"))},
         {{QStringLiteral("location"), QStringLiteral("user"), QStringLiteral("role"), QStringLiteral("unset"),
           QStringLiteral("password-stdin")},
          {QStringLiteral("!all-users"), QStringLiteral("location"), QStringLiteral("user"), QStringLiteral("role"),
           QStringLiteral("unset")}},
         {},
         [](const QCommandLineParser& args) { return setCommand(args); }},
        {QStringLiteral("check"), {}, {{}}, {}, [](const QCommandLineParser&) { return checkCommand(); }},
        {QStringLiteral("forget"), {}, {{}},
         QStringLiteral("apaga do cofre de credenciais a senha do local e do usuário configurados"),
         [](const QCommandLineParser&) { return forgetCommand(); }},
    };
    return table;
}

void printUsage(ConsoleText& stream)
{
    QString forms;
    for (const ConfigCommand& command : configCommands())
        for (const QStringList& form : command.forms) {
            QString line = QStringLiteral("gondola-config ") + command.name;
            for (const QString& name : form)
                line += QLatin1Char(' ') + formPart(command, name);
            // The first line starts with "uso: " and the others with five spaces, which lines up
            // the forms.
            forms += (forms.isEmpty() ? QStringLiteral("uso: ") : QStringLiteral("     ")) + line + QLatin1Char('\n');
        }
    forms += QStringLiteral("     gondola-config --help\n");
    stream << forms;
    for (const ConfigCommand& command : configCommands()) {
        // An option without a description, such as user, appears in the forms and gets no line
        // here.
        for (const QCommandLineOption& described : command.options)
            if (!described.description().isEmpty())
                stream << "--" << described.names().first() << ": " << described.description() << '\n';
        if (!command.help.isEmpty())
            stream << command.name << ": " << command.help << '\n';
    }
    stream << "A senha fica guardada só para o local e o usuário em vigor: um set que muda um deles\n"
              "apaga a senha anterior deste usuário.\n"
              "Código de saída: 0 feito; 1 recusado ou falhou, e nada foi alterado (o motivo vai na saída de\n"
              "erros); 2 a linha de comando não é uma das formas acima; 3 o set gravou o arquivo, mas o cofre\n"
              "de credenciais não pôde ser consultado: a senha anterior, se havia, não foi apagada (o aviso\n"
              "diz qual).\n";
}

int usage(const QString& wrong)
{
    // Sends the reader to --help instead of printing all the forms, so the reason stays in view.
    err() << "gondola-config: " << wrong << "\n"
          << "As formas de uso estão em: gondola-config --help\n";
    return 2;
}

int runConfigCommandLine(const QStringList& arguments)
{
    if (arguments.isEmpty())
        return usage(QStringLiteral("falta o comando: %1").arg(commandNames()));
    // Applies when the help option is the sole argument. After a command it is handled further
    // down, and "--help set" falls through to the unknown command message.
    if (arguments.size() == 1
        && (arguments.first() == QLatin1String("--help") || arguments.first() == QLatin1String("-h"))) {
        printUsage(out());
        return 0;
    }
    const auto& table = configCommands();
    // The name must match exactly, case included: "Show" is unknown.
    const auto command = std::find_if(table.begin(), table.end(),
                                      [&](const ConfigCommand& c) { return c.name == arguments.first(); });
    if (command == table.end())
        return usage(QStringLiteral("comando desconhecido: %1").arg(arguments.first()));
    const QStringList args = arguments.mid(1);
    // Knows this command's options and no others, so "check --user ANA" is refused as an unknown
    // option.
    QCommandLineParser parser;
    parser.addOptions(command->options);
    // --help anywhere among the options, but not as an option's value
    // (set --location -h sets that location).
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    // Added to the parser and not to the table, so the help option does not show among each
    // command's options.
    parser.addOption(help);
    // parse takes the first element for the program's name and skips it, so one is put in front.
    // Unlike process, it returns false on an error instead of ending the program, which leaves the
    // message and exit code to this function.
    const bool parsed = parser.parse(QStringList{QStringLiteral("gondola-config")} + args);
    // After a failed parse the raw arguments are searched instead, so "set --usr --help" still
    // shows the help and returns 0 rather than complaining about --usr.
    if (parsed ? parser.isSet(help) : args.contains(QLatin1String("--help")) || args.contains(QLatin1String("-h"))) {
        printUsage(out());
        return 0;
    }
    if (!parsed)
        return usage(parseProblem(parser, *command, args));
    // No command takes bare arguments: "check agora" ends with 2, quoting the first one.
    if (!parser.positionalArguments().isEmpty())
        return usage(QStringLiteral("%1 não recebe argumentos (veio %2)")
                         .arg(command->name, parser.positionalArguments().first()));
    // The forms serve the help and are not enforced here. A combination that no form lists, such
    // as --all-users with --password-stdin, parses and reaches the command, which has to judge it.
    return command->run(parser);
}
