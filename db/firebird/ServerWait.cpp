#include "db/firebird/ServerWait.h"

#include "db/firebird/Connection.h"
#include "db/firebird/ServerAddress.h"
#include "db/firebird/ServerWatchdog.h"

#include <memory>

ServerWait::ServerWait(Connection& connection, int extraSeconds) : m_connection(connection)
{
    Firebird::IAttachment* attachment = connection.attachment();
    if (!attachment || !connection.watched())
        return;
    Firebird::IMaster* master = connection.master();
    // The abort may run after the call returned, when a detach that
    // succeeded has let go of the attachment: it keeps a reference of its
    // own, dropped with the wait.
    attachment->addRef();
    std::shared_ptr<Firebird::IAttachment> held(attachment, [](Firebird::IAttachment* a) { a->release(); });
    // The client's own means of ending a call from another thread: it
    // closes the connection under the waiting call.
    arm(connection.answerTimeoutSeconds() + extraSeconds, [held, master] {
        FbStatus status(master);
        held->cancelOperation(status.get(), fb_cancel_abort);
    });
}

ServerWait::ServerWait(Connection& connection, std::function<void()> abort, int extraSeconds)
    : m_connection(connection)
{
    if (connection.watched() && connection.answerTimeoutSeconds() > 0)
        arm(connection.answerTimeoutSeconds() + extraSeconds, std::move(abort));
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
            m_connection.markAbandoned();
    }
    return m_aborted;
}

void ServerWait::check(FbStatus& status)
{
    aborted();
    if (status.failed() && m_connection.abandoned()) {
        status.clear();
        throw serverStoppedAnswering(serverAddressOf(m_connection.location()), m_connection.answerTimeoutSeconds());
    }
    status.check();
}
