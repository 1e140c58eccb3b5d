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

// How a run of a statement ended (Statement::runUnderCacheRule).
enum class Attempt {
    Ran,
    RefusedBeforeSending,   // nothing went to the server: a value the description has no room for
};

// Who refused a run: this program, before anything was sent (a
// RefusedBeforeSending, or an attempt that says so), or the server.
enum class RefusedBy { ThisProgram, Server };

// A refused run, as afterRefusal weighs it (Statement::runUnderCacheRule
// fills it in).
struct RefusedRun {
    bool adopted = false;   // it ran from a kept description, not prepared on this connection
    bool select = false;    // it only reads, so running it twice does no harm
    RefusedBy refusedBy = RefusedBy::Server;
};

enum class AfterRefusal {
    AskAfresh,   // the description may be out of date: prepare afresh, keep the new one, run once more
    Forget,      // the refusal stands, and the next run prepares afresh
    Stands,      // the refusal stands, and the entry with it
};

// What the server said of each statement, kept from one connection to the
// next so that a statement that ran before runs again with its values in
// one call, without a prepare of its own. The rules:
// - A description is valid for the origin it was kept under only. The
//   cache holds one origin at a time: keeping an entry under another one
//   drops every entry of the old (the station was pointed elsewhere).
// - Kept does not mean current: a table can change under it. What a refusal
//   says of the description is decided here, in afterRefusal, and carried
//   out in one place, Statement::runUnderCacheRule.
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

    // A description the server gave on this connection is current: a select
    // refused from it stands, another statement's refusal drops the entry.
    // A kept one may be older than the table: a select reads nothing twice,
    // so it is asked afresh and run once more whatever refused it; another
    // statement is, only when the refusal was ours (a value the old
    // description has no room for), and the server's own refusal drops it.
    static AfterRefusal afterRefusal(const RefusedRun& run);

private:
    StatementOrigin m_origin;
    std::map<QString, StatementDescription> m_descriptions;
};
