#pragma once

#include <QString>
#include <QStringList>

// An SQL script in isql's form, cut into the statements a client sends one
// by one. SET TERM changes the terminator, as in isql; the SET commands are
// isql's own and come back as they are, without their terminator.
QStringList splitSqlScript(const QString& script);
