#pragma once

#include "db/firebird/StatementDescription.h"

#include <QString>
#include <map>

// What a description is valid for: the same text may be described
// differently in another database, for another user (who may see other
// columns or none) or by another server at the same place (after an
// upgrade, say).
struct StatementOrigin {
    QString location;
    QString user;
    QString server;   // the server's version, as it reports it
    bool operator==(const StatementOrigin&) const = default;
};

// What the server said of each statement, kept from one connection to the
// next so that a statement that ran before runs again with its values in
// one call, without a prepare of its own. The rules:
// - A description is valid for the origin it was kept under only. The
//   cache holds one origin at a time: keeping an entry under another one
//   drops every entry of the old (the station was pointed elsewhere).
// - Kept does not mean current: a table can change under it. Whoever runs
//   into that asks the server afresh and keeps the new description in place
//   of the old (our own refusal of a value, a select that failed as sent
//   without a prepare); a refusal of the server's own drops the entry.
// - A select that once returned several rows is kept marked so
//   (StatementDescription::severalRows): it is prepared and run with a
//   cursor from then on.
class StatementCache {
public:
    // The description kept for sql under origin, or null.
    const StatementDescription* find(const StatementOrigin& origin, const QString& sql) const;
    // Keeps description for sql under origin, in place of any earlier one.
    void keep(const StatementOrigin& origin, const QString& sql, const StatementDescription& description);
    // Drops the entry for sql: the next run asks the server.
    void forget(const QString& sql);
    std::size_t size() const { return m_descriptions.size(); }

private:
    StatementOrigin m_origin;
    std::map<QString, StatementDescription> m_descriptions;
};
