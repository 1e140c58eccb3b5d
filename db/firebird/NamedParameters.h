#pragma once

#include <QString>
#include <QStringList>

// SQL with ":NAME" parameters rewritten to the client's positional "?".
struct PositionalSql {
    QString sql;          // the text with each parameter replaced by '?'
    QStringList names;    // the parameter of each '?', in order, upper case
};

// A colon inside a string literal, a quoted identifier or a comment is left
// alone; so is "::" and a colon not followed by a name.
PositionalSql toPositional(const QString& sql);
