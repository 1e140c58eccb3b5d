#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <thread>

class ServerWatchdogTestAccess;

// Aborts a call to the server that has waited too long. The program talks
// to the server from one thread, which blocks inside the client library
// while it waits; only another thread can end that wait. This one does
// nothing else: it runs the abort of each wait whose deadline has passed.
// The program has one (program()), which every wait uses unless its wait
// policy names another.
class ServerWatchdog {
public:
    using Clock = std::chrono::steady_clock;

    ServerWatchdog();
    virtual ~ServerWatchdog();
    ServerWatchdog(const ServerWatchdog&) = delete;
    ServerWatchdog& operator=(const ServerWatchdog&) = delete;

    // The program's own, which the program's end (ProgramEnd) gives up.
    static ServerWatchdog& program();

    // Runs abort on the watchdog's thread once deadline passes, unless the
    // wait is disarmed first. Returns the wait's number.
    unsigned arm(Clock::time_point deadline, std::function<void()> abort);
    // Ends the wait; true when its abort ran. Once this returns the abort is
    // not running and never will.
    virtual bool disarm(unsigned wait);

    // Every wait is aborted now, and every wait armed from now on as soon
    // as it starts (the program is ending). Safe from any thread; for good.
    void giveUpEveryWait();
    // Whether giveUpEveryWait was called.
    bool givingUp();

protected:
    // Runs the wait's abort now, as its deadline would, if it is armed;
    // whether it ran.
    bool expire(unsigned wait);

private:
    friend class ServerWatchdogTestAccess;
    struct Wait {
        Clock::time_point deadline;
        std::function<void()> abort;
    };
    using Waits = std::map<unsigned, Wait>;

    void loop();
    // Under the lock: runs the wait's abort and forgets the wait.
    Waits::iterator fire(Waits::iterator wait);

    std::mutex m_mutex;
    std::condition_variable m_changed;
    Waits m_waits;
    std::set<unsigned> m_fired;
    unsigned m_lastId = 0;
    bool m_stopping = false;
    bool m_giveUp = false;
    std::thread m_thread;
};
