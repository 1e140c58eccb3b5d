/*
 * Turns an isql-style script into a list of single statements, without comments or terminators.
 * splitSqlScript scans the text once, character by character, and carries out SET TERM itself.
 * readSqlScript builds on it and puts the statements of a file named by INPUT in that command's
 * place, so the list keeps the order of execution.
 */
#include "tests/support/SqlScript.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

QStringList splitSqlScript(const QString& script)
{
    static const QRegularExpression setTerm(QStringLiteral("^SET\\s+TERM\\s+(\\S+)$"),
                                            QRegularExpression::CaseInsensitiveOption);
    QStringList statements;
    QString terminator = QStringLiteral(";");
    QString current;
    qsizetype i = 0;
    while (i < script.size()) {
        const QChar c = script[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // A quote doubled inside the literal is the quote itself.
            qsizetype end = i + 1;
            // For 'it''s' the doubled quote is stepped over as two characters and the scan stops
            // at the last one. The literal is copied whole, so a terminator or comment mark inside
            // it has no effect.
            while (end < script.size() && (script[end] != c || (end + 1 < script.size() && script[end + 1] == c)))
                end += script[end] == c ? 2 : 1;
            current += script.mid(i, end + 1 - i);
            i = end + 1;
        } else if (script.mid(i, 2) == QLatin1String("--")) {
            const qsizetype end = script.indexOf(QLatin1Char('\n'), i);
            // The line break itself is kept, so the words on either side of the comment stay
            // apart.
            i = end < 0 ? script.size() : end;
        } else if (script.mid(i, 2) == QLatin1String("/*")) {
            const qsizetype end = script.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? script.size() : end + 2;
        } else if (script.mid(i, terminator.size()) == terminator) {
            i += terminator.size();
            const QString statement = current.trimmed();
            current.clear();
            // "SET TERM ^ ;" arrives here as "SET TERM ^" and makes "^" the terminator; "SET TERM
            // ; ^" later restores the semicolon. Neither is put in the list.
            const QRegularExpressionMatch match = setTerm.match(statement);
            if (match.hasMatch())
                terminator = match.captured(1);
            else if (!statement.isEmpty())
                statements << statement;
        } else {
            current += c;
            ++i;
        }
    }
    // A last statement without a terminator still counts.
    if (!current.trimmed().isEmpty())
        statements << current.trimmed();
    return statements;
}

// INPUT paths are resolved against the folder of the file that names them: "tables.sql" in
// "/a/main.sql" means "/a/tables.sql". Each file starts with the semicolon as terminator, whatever
// the including file has set.
QStringList readSqlScript(const QString& file)
{
    static const QRegularExpression input(QStringLiteral("^INPUT\\s+'?([^']+?)'?$"),
                                          QRegularExpression::CaseInsensitiveOption);
    QFile script(file);
    if (!script.open(QIODevice::ReadOnly))
        qFatal("cannot read the SQL script %s", qPrintable(file));
    QStringList statements;
    for (const QString& statement : splitSqlScript(QString::fromUtf8(script.readAll()))) {
        const QRegularExpressionMatch match = input.match(statement);
        if (match.hasMatch())
            statements << readSqlScript(QFileInfo(file).dir().filePath(match.captured(1)));
        else
            statements << statement;
    }
    return statements;
}
