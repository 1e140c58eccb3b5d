#include "ServerWait.h"

#include "ServerReachability.h"
#include "ServerWatchdog.h"
#include "TIBDatabase.h"

ServerWait::ServerWait(TIBDatabase& database, int extraSeconds) : m_database(database)
{
    Firebird::IAttachment* attachment = database.attachment();
    if (!attachment || !database.watched())
        return;
    Firebird::IMaster* master = database.master();
    // The client's own means of ending a call from another thread: it
    // closes the connection under the waiting call.
    arm(database.answerTimeoutSeconds() + extraSeconds, [attachment, master] {
        FbStatus status(master);
        attachment->cancelOperation(status.get(), fb_cancel_abort);
    });
}

ServerWait::ServerWait(TIBDatabase& database, std::function<void()> abort) : m_database(database)
{
    if (database.watched())
        arm(database.answerTimeoutSeconds(), std::move(abort));
}

void ServerWait::arm(int seconds, std::function<void()> abort)
{
    if (seconds <= 0)
        return;
    m_wait = ServerWatchdog::arm(ServerWatchdog::Clock::now() + std::chrono::seconds(seconds), std::move(abort));
    m_armed = true;
}

ServerWait::~ServerWait() { aborted(); }

bool ServerWait::aborted()
{
    if (m_armed) {
        m_aborted = ServerWatchdog::disarm(m_wait);
        m_armed = false;
        if (m_aborted)
            m_database.markAbandoned();
    }
    return m_aborted;
}

void ServerWait::check(FbStatus& status)
{
    if (aborted() || (status.failed() && m_database.abandoned())) {
        status.clear();
        throw serverStoppedAnswering(serverAddressOf(m_database.DatabaseName()), m_database.answerTimeoutSeconds());
    }
    status.check();
}
