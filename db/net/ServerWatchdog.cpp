/*
 * Runs the abort of each overdue wait on a thread of its own. Callers arm a wait, block in their
 * call and then disarm it; the thread sleeps until the nearest deadline and is notified when the
 * waits change in a way that may bring it forward. m_mutex guards all the shared state and is held
 * while an abort runs, so an abort must not call back into the watchdog.
 */
#include "db/net/ServerWatchdog.h"

#include "base/ProgramEnd.h"

// m_thread is declared last, so the members loop() uses exist before it starts.
ServerWatchdog::ServerWatchdog() : m_thread([this] { loop(); }) {}

ServerWatchdog::~ServerWatchdog()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

ServerWatchdog& ServerWatchdog::program()
{
    static ServerWatchdog instance;
    // The program's end gives up every wait, and every one armed after it.
    static const ProgramEnd::Listener programEnd = ProgramEnd::program().listen([] { instance.giveUpEveryWait(); });
    return instance;
}

unsigned ServerWatchdog::arm(Clock::time_point deadline, std::function<void()> abort)
{
    std::lock_guard lock(m_mutex);
    const unsigned id = ++m_lastId;
    m_waits.emplace(id, Wait{m_giveUp ? Clock::now() : deadline, std::move(abort)});
    m_changed.notify_all();
    return id;
}

bool ServerWatchdog::disarm(unsigned wait)
{
    // Aborts run under the lock, so none of this wait's is running now.
    std::lock_guard lock(m_mutex);
    // A fired number stays in m_fired until this call, so waits that were aborted need disarming
    // too. A second disarm returns false.
    m_waits.erase(wait);
    return m_fired.erase(wait) > 0;
}

void ServerWatchdog::giveUpEveryWait()
{
    {
        std::lock_guard lock(m_mutex);
        m_giveUp = true;
        for (auto& [id, wait] : m_waits)
            wait.deadline = Clock::now();
    }
    m_changed.notify_all();
}

bool ServerWatchdog::givingUp()
{
    std::lock_guard lock(m_mutex);
    return m_giveUp;
}

bool ServerWatchdog::expire(unsigned wait)
{
    std::lock_guard lock(m_mutex);
    const auto armed = m_waits.find(wait);
    if (armed == m_waits.end())
        return false;
    fire(armed);
    return true;
}

ServerWatchdog::Waits::iterator ServerWatchdog::fire(Waits::iterator wait)
{
    wait->second.abort();
    // The number is read before erase invalidates the iterator.
    m_fired.insert(wait->first);
    return m_waits.erase(wait);
}

void ServerWatchdog::loop()
{
    std::unique_lock lock(m_mutex);
    while (!m_stopping) {
        auto next = Clock::time_point::max();
        const auto now = Clock::now();
        for (auto it = m_waits.begin(); it != m_waits.end();) {
            if (it->second.deadline <= now) {
                it = fire(it);
            } else {
                next = std::min(next, it->second.deadline);
                ++it;
            }
        }
        // No wait is left, so only a notification ends the sleep.
        if (next == Clock::time_point::max())
            m_changed.wait(lock);
        else
            m_changed.wait_until(lock, next);
    }
}
