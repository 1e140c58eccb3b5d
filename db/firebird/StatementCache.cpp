/*
 * Looks descriptions up by exact statement text in a map that belongs to one origin at a time. The
 * verdict on a refused run leaves that map alone; acting on it is the caller's part.
 */
#include "db/firebird/StatementCache.h"

const StatementDescription* StatementCache::find(const StatementOrigin& origin, const QString& sql) const
{
    if (origin != m_origin)
        return nullptr;
    const auto found = m_descriptions.find(sql);
    // The pointer leads into the map itself, so it must not be used after the entry is dropped.
    return found == m_descriptions.end() ? nullptr : &found->second;
}

void StatementCache::keep(const StatementOrigin& origin, const QString& sql, const StatementDescription& description)
{
    if (origin != m_origin) {
        m_descriptions.clear();
        m_origin = origin;
    }
    m_descriptions[sql] = description;
}

void StatementCache::forget(const QString& sql) { m_descriptions.erase(sql); }

AfterRefusal StatementCache::afterRefusal(const RefusedRun& run)
{
    if (!run.adopted)
        return run.select ? AfterRefusal::Stands : AfterRefusal::Forget;
    if (run.select || run.refusedBy == RefusedBy::ThisProgram)
        return AfterRefusal::AskAfresh;
    return AfterRefusal::Forget;
}
