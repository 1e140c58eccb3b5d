#pragma once

#include <chrono>
#include <functional>

// Aborts a call to the server that has waited too long. The program talks
// to the server from one thread, which blocks inside the client library
// while it waits; only another thread can end that wait. This one does
// nothing else: it runs the abort of each wait whose deadline has passed.
namespace ServerWatchdog {

using Clock = std::chrono::steady_clock;

// Runs abort on the watchdog's thread once deadline passes, unless the
// wait is disarmed first. Returns the wait's number.
unsigned arm(Clock::time_point deadline, std::function<void()> abort);
// Ends the wait; true when its abort ran. Once this returns the abort is
// not running and never will.
bool disarm(unsigned wait);

// The program is ending: every wait is aborted now, and every wait armed
// from now on as soon as it starts. Safe from any thread. (false: waits
// are bounded again, for a test that goes on in the same process.)
void giveUpEveryWait(bool giveUp = true);
// Whether giveUpEveryWait was called.
bool givingUp();

// For tests: the next wait disarmed finds its deadline passed just as its
// call returned, and its abort runs then, before disarm answers.
void expireAtNextDisarm();

} // namespace ServerWatchdog
