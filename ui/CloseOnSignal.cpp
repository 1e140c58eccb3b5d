#include "ui/CloseOnSignal.h"

#include "db/firebird/ServerWatchdog.h"

#include <QWidget>

#include <atomic>

namespace {

std::atomic<bool> g_ending{false};

} // namespace

bool sessionEnding() { return g_ending; }

void endSession()
{
    g_ending = true;
    ServerWatchdog::giveUpEveryWait();
}

void forgetSessionEnding()
{
    g_ending = false;
    ServerWatchdog::giveUpEveryWait(false);
}

#ifdef Q_OS_LINUX
#include <QSocketNotifier>

#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <thread>

namespace {

sigset_t terminationSignals()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    return set;
}

// While the window's thread waits inside the Firebird client, its event
// loop reads nothing: this thread sees the signal arrive and gives the wait
// up, so that the window's thread is back in its loop at once.
class SignalWatch : public QObject {
public:
    SignalWatch(int signalFd, QObject* parent) : QObject(parent)
    {
        if (pipe(m_stop) != 0)
            return;
        m_thread = std::thread([signalFd, stop = m_stop[0]] {
            pollfd fds[] = {{signalFd, POLLIN, 0}, {stop, POLLIN, 0}};
            while (poll(fds, 2, -1) < 0) {
            }
            if (fds[0].revents & POLLIN)
                endSession();
        });
    }
    ~SignalWatch() override
    {
        if (!m_thread.joinable())
            return;
        const char stop = 0;
        (void)!write(m_stop[1], &stop, 1);
        m_thread.join();
        close(m_stop[0]);
        close(m_stop[1]);
    }

private:
    int m_stop[2] = {-1, -1};
    std::thread m_thread;
};

} // namespace

void holdTerminationSignals()
{
    const sigset_t set = terminationSignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void closeOnTerminationSignals(QWidget& window)
{
    // Held signals wait in a descriptor that the event loop reads.
    const sigset_t set = terminationSignals();
    const int fd = signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
    if (fd < 0) {
        pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
        return;
    }
    auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Read, &window);
    new SignalWatch(fd, notifier);
    QObject::connect(notifier, &QSocketNotifier::activated, &window, [fd, &window] {
        signalfd_siginfo info;
        while (read(fd, &info, sizeof info) == ssize_t(sizeof info)) {
        }
        g_ending = true;
        window.close();
    });
    QObject::connect(notifier, &QObject::destroyed, [fd] { close(fd); });
}

#else

void holdTerminationSignals() {}
void closeOnTerminationSignals(QWidget&) {}

#endif
