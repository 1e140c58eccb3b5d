#pragma once

#include <QString>
#include <QStringList>

class ConsoleText;

// gondola-config's commands, one file each. Each returns the program's exit
// code: 0 done, 1 refused or failed (said on the error stream), 2 a call
// that is not one of the forms of printUsage.
int showCommand();
int setCommand(const QStringList& args);
int checkCommand();
int forgetCommand();

// The forms of the command line; and, for a call that is none of them,
// what was wrong and where the forms are, on the error stream: exit code 2.
void printUsage(ConsoleText& stream);
int usage(const QString& wrong);

// What the commands share: the settings file as the platform writes paths
// (C:\Users\... on Windows), and a refusal that changed nothing.
QString iniPath();
int refuse(const QString& why);
