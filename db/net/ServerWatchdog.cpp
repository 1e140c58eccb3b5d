#include "db/net/ServerWatchdog.h"

#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <thread>

namespace ServerWatchdog {

namespace {

struct Wait {
    Clock::time_point deadline;
    std::function<void()> abort;
};

class Watchdog {
public:
    Watchdog() : m_thread([this] { loop(); }) {}
    ~Watchdog()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }

    unsigned arm(Clock::time_point deadline, std::function<void()> abort)
    {
        std::lock_guard lock(m_mutex);
        const unsigned id = ++m_lastId;
        m_waits.emplace(id, Wait{m_giveUp ? Clock::now() : deadline, std::move(abort)});
        m_changed.notify_all();
        return id;
    }

    bool disarm(unsigned id)
    {
        // Aborts run under the lock, so none of this wait's is running now.
        std::lock_guard lock(m_mutex);
        if (m_expireNext) {
            const auto it = m_waits.find(id);
            if (it != m_waits.end()) {
                m_expireNext = false;
                it->second.abort();
                m_fired.insert(id);
            }
        }
        m_waits.erase(id);
        return m_fired.erase(id) > 0;
    }

    void giveUpEveryWait(bool giveUp)
    {
        {
            std::lock_guard lock(m_mutex);
            m_giveUp = giveUp;
            if (giveUp)
                for (auto& [id, wait] : m_waits)
                    wait.deadline = Clock::now();
        }
        m_changed.notify_all();
    }

    bool givingUp()
    {
        std::lock_guard lock(m_mutex);
        return m_giveUp;
    }

    void expireAtNextDisarm()
    {
        std::lock_guard lock(m_mutex);
        m_expireNext = true;
    }

private:
    void loop()
    {
        std::unique_lock lock(m_mutex);
        while (!m_stopping) {
            auto next = Clock::time_point::max();
            const auto now = Clock::now();
            for (auto it = m_waits.begin(); it != m_waits.end();) {
                if (it->second.deadline <= now) {
                    it->second.abort();
                    m_fired.insert(it->first);
                    it = m_waits.erase(it);
                } else {
                    next = std::min(next, it->second.deadline);
                    ++it;
                }
            }
            if (next == Clock::time_point::max())
                m_changed.wait(lock);
            else
                m_changed.wait_until(lock, next);
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::map<unsigned, Wait> m_waits;
    std::set<unsigned> m_fired;
    unsigned m_lastId = 0;
    bool m_stopping = false;
    bool m_expireNext = false;
    bool m_giveUp = false;
    std::thread m_thread;
};

Watchdog& watchdog()
{
    static Watchdog instance;
    return instance;
}

} // namespace

unsigned arm(Clock::time_point deadline, std::function<void()> abort)
{
    return watchdog().arm(deadline, std::move(abort));
}

bool disarm(unsigned wait) { return watchdog().disarm(wait); }

void giveUpEveryWait(bool giveUp) { watchdog().giveUpEveryWait(giveUp); }

bool givingUp() { return watchdog().givingUp(); }

void expireAtNextDisarm() { watchdog().expireAtNextDisarm(); }

} // namespace ServerWatchdog
