// gondola-startup-watch [--runs N] TITLE -- COMMAND...: starts COMMAND N
// times on the X display and measures, each time, how long until a
// top-level window titled TITLE is on the screen, mapped and painted (its
// corner no longer the black of a window nobody drew yet), and the
// process's peak resident memory just after. Prints the medians.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

long peakKb(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

bool titled(Display* display, Window window, const char* title)
{
    char* name = nullptr;
    const bool match = XFetchName(display, window, &name) && name && std::strcmp(name, title) == 0;
    if (name)
        XFree(name);
    return match;
}

// The pixel near the window's top-left corner, or 0 while unpainted.
unsigned long cornerPixel(Display* display, Window window)
{
    XImage* image = XGetImage(display, window, 2, 2, 1, 1, AllPlanes, ZPixmap);
    if (!image)
        return 0;
    const unsigned long pixel = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    return pixel;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    int runs = 15;
    int i = 1;
    if (i + 1 < argc && std::strcmp(argv[i], "--runs") == 0) {
        runs = std::atoi(argv[i + 1]);
        i += 2;
    }
    if (i + 2 >= argc || std::strcmp(argv[i + 1], "--") != 0) {
        std::fprintf(stderr, "usage: gondola-startup-watch [--runs N] TITLE -- COMMAND...\n");
        return 2;
    }
    const char* title = argv[i];
    char** command = argv + i + 2;

    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "gondola-startup-watch: no X display\n");
        return 1;
    }
    std::vector<double> times, peaks;
    for (int run = 0; run < runs; ++run) {
        XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
        XSync(display, True);
        const auto start = std::chrono::steady_clock::now();
        const pid_t pid = fork();
        if (pid == 0) {
            execvp(command[0], command);
            _exit(127);
        }
        Window shown = 0;
        while (!shown) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == MapNotify && titled(display, event.xmap.window, title))
                shown = event.xmap.window;
        }
        while (cornerPixel(display, shown) == 0)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        // Let the first paint happen before reading the peak.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const long kb = peakKb(pid);
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        XSelectInput(display, DefaultRootWindow(display), NoEventMask);
        times.push_back(ms);
        peaks.push_back(double(kb));
    }
    std::printf("startup_ms=%.1f peak_kb=%.0f runs=%d\n", median(times), median(peaks), runs);
    XCloseDisplay(display);
    return 0;
}
