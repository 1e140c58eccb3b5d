#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class ConsoleText;

// One command of gondola-config: its name, its options, the forms in which
// they go together, and what runs it. This one description drives the
// dispatch, the parsing of the command's arguments, --help and, through
// --help, the man page.
struct ConfigCommand {
    QString name;
    QList<QCommandLineOption> options;
    // Each form of the command as --help lists it: the names of its
    // options, each one optional ("[--user USUÁRIO]") unless it starts
    // with "!" (required: "--all-users"). An empty list: the bare command.
    QList<QStringList> forms;
    // What --help says of the command itself, after the options; may be empty.
    QString help;
    std::function<int(const QCommandLineParser&)> run;
};

// gondola-config's commands, in the order --help lists them.
const std::vector<ConfigCommand>& configCommands();

// Runs the command line (the program's arguments, without the program's
// own name): the exit code, as Commands.h says.
int runConfigCommandLine(const QStringList& arguments);

// The forms of the command line and what each part means.
void printUsage(ConsoleText& stream);
// For a call that is none of the forms: what was wrong and where the forms
// are, on the error stream; exit code 2.
int usage(const QString& wrong);
