/*
 * Turns ":NAME" parameters into "?" in one left-to-right pass, copying all other text unchanged.
 * Each turn of the loop looks at a character and its successor to decide what kind of run starts
 * there, handles the whole run and moves the index past it. A colon inside a literal or comment is
 * thus skipped along with its run. Names are collected as the marks are written, which keeps both
 * in the same order.
 */
#include "db/firebird/NamedParameters.h"

namespace {

bool isNameStart(QChar c) { return c.isLetter() || c == QLatin1Char('_'); }
bool isNameChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$'); }

// Copies a quoted run ('...' or "..."), doubled quotes included; returns the
// index after it.
qsizetype copyQuoted(const QString& sql, qsizetype i, QString& out)
{
    const QChar quote = sql.at(i);
    out += quote;
    ++i;
    while (i < sql.size()) {
        out += sql.at(i);
        if (sql.at(i) == quote) {
            // A doubled quote stands for one quote inside the run: in 'it''s' the pair is copied
            // and the scan goes on to the last quote.
            if (i + 1 < sql.size() && sql.at(i + 1) == quote) {
                out += quote;
                i += 2;
                continue;
            }
            return i + 1;
        }
        ++i;
    }
    // An unclosed quote takes the rest of the text, and the returned index ends the caller's loop.
    return i;
}

} // namespace

PositionalSql toPositional(const QString& sql)
{
    PositionalSql result;
    QString& out = result.sql;
    out.reserve(sql.size());
    qsizetype i = 0;
    while (i < sql.size()) {
        const QChar c = sql.at(i);
        const QChar next = i + 1 < sql.size() ? sql.at(i + 1) : QChar();
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            i = copyQuoted(sql, i, out);
        } else if (c == QLatin1Char('-') && next == QLatin1Char('-')) {
            // The newline stays outside the run; the next turn copies it.
            const qsizetype end = sql.indexOf(QLatin1Char('\n'), i);
            const qsizetype stop = end < 0 ? sql.size() : end;
            out += sql.mid(i, stop - i);
            i = stop;
        } else if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
            const qsizetype end = sql.indexOf(QLatin1String("*/"), i + 2);
            const qsizetype stop = end < 0 ? sql.size() : end + 2;
            out += sql.mid(i, stop - i);
            i = stop;
        } else if (c == QLatin1Char(':') && next == QLatin1Char(':')) {
            // Both colons go together, or the second one in "::NAME" would start a parameter.
            out += QLatin1String("::");
            i += 2;
        } else if (c == QLatin1Char(':') && isNameStart(next)) {
            qsizetype end = i + 1;
            while (end < sql.size() && isNameChar(sql.at(end)))
                ++end;
            // A repeated name is listed again for each use: ":id, :ID" gives ID twice.
            result.names << sql.mid(i + 1, end - i - 1).toUpper();
            out += QLatin1Char('?');
            i = end;
        } else {
            out += c;
            ++i;
        }
    }
    return result;
}
