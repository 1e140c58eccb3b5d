#include "ui/CloseOnSignal.h"

#include "base/ProgramEnd.h"

#include <QWidget>

#include <atomic>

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
                ProgramEnd::program().request();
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
        window.close();
    });
    QObject::connect(notifier, &QObject::destroyed, [fd] { close(fd); });
}

#elif defined(Q_OS_WIN)
#include <QGuiApplication>

#include <windows.h>

#include <thread>

namespace {

// Windows asks every top-level window whether the session may end
// (WM_QUERYENDSESSION), and so does the Restart Manager that an installer
// uses to replace files in use (with ENDSESSION_CLOSEAPP); then it says
// whether it does end (WM_ENDSESSION). Only that second message ends
// anything: another program may refuse the question, and the session, and
// Gôndola, go on. While the window's thread waits inside the Firebird
// client it hears neither: this thread's own hidden window hears both, and
// at the end gives the wait up, so that the window's thread is back in its
// loop to take its own WM_ENDSESSION and close.
// A wait the socket's shutdown does not wake (an attach under Wine's
// Winsock, a silent server on some Windows) keeps the window's thread past
// any answer: Windows may end the program as soon as this thread returns
// from WM_ENDSESSION, so it waits this long for the window, and then ends
// the program itself, with an exit code that says the session's end forced
// it. The server rolls back what was not committed, and the next scan's
// count finds a commit that did go through.
constexpr DWORD kAnswerMs = 3000;
constexpr UINT kForcedBySessionEnd = ERROR_SHUTDOWN_IN_PROGRESS;
std::atomic<bool> g_windowClosed{false};

LRESULT CALLBACK sessionWatchProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_QUERYENDSESSION)
        return TRUE;
    if (message == WM_ENDSESSION) {
        if (wParam) {
            ProgramEnd::program().request();
            const ULONGLONG asked = GetTickCount64();
            while (!g_windowClosed.load() && GetTickCount64() - asked < kAnswerMs)
                Sleep(20);
            if (!g_windowClosed.load())
                TerminateProcess(GetCurrentProcess(), kForcedBySessionEnd);
        }
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

class SessionWatch : public QObject {
public:
    explicit SessionWatch(QObject* parent) : QObject(parent)
    {
        m_thread = std::thread([this] {
            WNDCLASSW windowClass = {};
            windowClass.lpfnWndProc = sessionWatchProc;
            windowClass.hInstance = GetModuleHandleW(nullptr);
            windowClass.lpszClassName = L"GondolaSessionWatch";
            RegisterClassW(&windowClass);
            // A top-level window, never shown: a message-only one is not asked.
            HWND window = CreateWindowExW(0, windowClass.lpszClassName, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                          windowClass.hInstance, nullptr);
            m_threadId = GetCurrentThreadId();
            m_ready.store(true);
            MSG message;
            while (GetMessageW(&message, nullptr, 0, 0) > 0)
                DispatchMessageW(&message);
            if (window)
                DestroyWindow(window);
        });
        while (!m_ready.load())
            std::this_thread::yield();
    }
    ~SessionWatch() override
    {
        PostThreadMessageW(m_threadId, WM_QUIT, 0, 0);
        m_thread.join();
    }

private:
    std::thread m_thread;
    std::atomic<bool> m_ready{false};
    DWORD m_threadId = 0;
};

} // namespace

void holdTerminationSignals() {}

void closeOnTerminationSignals(QWidget& window)
{
    new SessionWatch(&window);
    // The window's own WM_ENDSESSION, the session ending (Qt's aboutToQuit):
    // it closes as its close button does. Windows ends the program once
    // every window has taken it.
    QObject::connect(qGuiApp, &QGuiApplication::aboutToQuit, &window, [&window] {
        // After the window's own close, the program's ordinary end.
        if (window.isVisible()) {
            ProgramEnd::program().request();
            window.close();
        }
        g_windowClosed = true;
    });
}

#else

void holdTerminationSignals() {}
void closeOnTerminationSignals(QWidget&) {}

#endif
