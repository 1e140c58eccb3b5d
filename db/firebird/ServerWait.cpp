/*
 * Arms the watchdog for one server call and disarms it at most once, in aborted(), which check()
 * and the destructor both go through.
 */
#include "db/firebird/ServerWait.h"

#include "db/net/WaitPolicy.h"

ServerWait::ServerWait(WaitTerms terms)
    : m_terms(std::move(terms)), m_watchdog(m_terms.watchdog ? *m_terms.watchdog : ServerWatchdog::program())
{
    if (m_terms.seconds <= 0 || !m_terms.abort)
        return;
    m_wait = m_watchdog.arm(ServerWatchdog::Clock::now() + std::chrono::seconds(m_terms.seconds), m_terms.abort);
    m_armed = true;
}

ServerWait::~ServerWait() { aborted(); }

bool ServerWait::aborted()
{
    if (m_armed) {
        m_aborted = m_watchdog.disarm(m_wait);
        m_armed = false;
        if (m_aborted && m_terms.abandoned)
            *m_terms.abandoned = true;
    }
    return m_aborted;
}

void ServerWait::check(FbStatus& status)
{
    // Must come first: it records an abort of this very call in *abandoned, which the next test
    // reads.
    aborted();
    if (status.failed() && m_terms.abandoned && *m_terms.abandoned) {
        status.clear();
        throw serverStoppedAnswering(m_terms.server, m_terms.answerSeconds);
    }
    status.check();
}
