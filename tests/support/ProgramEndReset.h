#pragma once

#include "base/ProgramEnd.h"
#include "db/net/ServerWatchdog.h"

#include <mutex>

// The program's end is for good: once a window asked for it, the
// program's watchdog gives up every wait. A suite that goes on in the same
// process after such a case has the end forgotten and the waits bounded
// again.
class ServerWatchdogTestAccess {
public:
    static void resumeProgramWaits()
    {
        ServerWatchdog& watchdog = ServerWatchdog::program();
        std::lock_guard lock(watchdog.m_mutex);
        watchdog.m_giveUp = false;
    }
};

class ProgramEndTestAccess {
public:
    static void forget()
    {
        ProgramEnd& end = ProgramEnd::program();
        std::lock_guard lock(end.m_mutex);
        end.m_requested = false;
    }
};

inline void forgetSessionEnding()
{
    ProgramEndTestAccess::forget();
    ServerWatchdogTestAccess::resumeProgramWaits();
}

// A watchdog whose next disarmed wait finds its deadline passed just as
// its call returned: its abort runs then, before disarm answers.
class ExpiresAtNextDisarm : public ServerWatchdog {
public:
    void expireNext() { m_expireNext = true; }
    // How many waits it expired so.
    int expired() const { return m_expired; }
    bool disarm(unsigned wait) override
    {
        if (m_expireNext) {
            m_expireNext = false;
            m_expired += expire(wait) ? 1 : 0;
        }
        return ServerWatchdog::disarm(wait);
    }

private:
    bool m_expireNext = false;
    int m_expired = 0;
};
