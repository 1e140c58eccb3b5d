#pragma once

#include <QString>

class QCommandLineParser;

// gondola-config's commands, one file each, run from the command table
// (CommandLine.h) with their arguments parsed. Each returns the program's
// exit code: 0 done, 1 refused or failed (said on the error stream), 2 a
// call that is not one of the forms of printUsage, kWrittenStoreNotAsked
// a set that wrote the file but could not ask the credential store.
constexpr int kWrittenStoreNotAsked = 3;
int showCommand();
int setCommand(const QCommandLineParser& args);
int checkCommand();
int forgetCommand();

// What the commands share: the settings file as the platform writes paths
// (C:\Users\... on Windows), and a refusal that changed nothing.
QString iniPath();
// Where a value came from, as show and check say it: "de FILE", or "pela
// política de grupo, KEY".
QString sourceOf(const QString& from);
int refuse(const QString& why);
