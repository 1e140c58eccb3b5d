#pragma once

#include <QString>
#include <QStringList>

// An SQL script in isql's form, cut into the statements a client sends one
// by one. SET TERM changes the terminator, as in isql; the SET commands are
// isql's own and come back as they are, without their terminator.
QStringList splitSqlScript(const QString& script);
// The statements of the script in file, with each INPUT replaced by the
// statements of the script it names, found, as isql finds it, beside the
// script that names it. Fails the test for a file that cannot be read.
QStringList readSqlScript(const QString& file);
