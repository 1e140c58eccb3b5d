// end_session IMAGE [--cancelled]: asks every top-level window of each
// running IMAGE (gondola.exe) whether the session may end, as Windows and
// the Restart Manager an installer uses do: WM_QUERYENDSESSION with
// ENDSESSION_CLOSEAPP, then WM_ENDSESSION, TRUE (it ends) or, with
// --cancelled, FALSE (another program refused, and the session goes on).
// Each window is asked from a thread of its own, and given the 5 s that
// Windows gives a window before it calls it hung: a thread busy elsewhere
// does not keep the messages from the others. Prints how many windows said
// yes and, when the session ends, each process's exit code (or that it is
// still running 10 s later); exits 1 when that program had no window to
// ask. For the end-to-end test of the window.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <thread>
#include <vector>

namespace {

constexpr UINT kHungMs = 5000;

struct Search {
    const wchar_t* image;
    std::vector<HWND> windows;
    std::vector<DWORD> processes;
};

bool isImage(DWORD processId, const wchar_t* image)
{
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
    if (!process)
        return false;
    wchar_t path[MAX_PATH] = {};
    DWORD size = MAX_PATH;
    const bool named = QueryFullProcessImageNameW(process, 0, path, &size) != 0;
    CloseHandle(process);
    const wchar_t* name = std::wcsrchr(path, L'\\');
    return named && _wcsicmp(name ? name + 1 : path, image) == 0;
}

BOOL CALLBACK collect(HWND window, LPARAM parameter)
{
    auto& search = *reinterpret_cast<Search*>(parameter);
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    if (!isImage(processId, search.image))
        return TRUE;
    search.windows.push_back(window);
    bool known = false;
    for (DWORD seen : search.processes)
        known = known || seen == processId;
    if (!known)
        search.processes.push_back(processId);
    return TRUE;
}

// Sends the message to every window at once, each from a thread of its own.
std::vector<DWORD_PTR> sendToEach(const std::vector<HWND>& windows, UINT message, WPARAM wParam)
{
    std::vector<DWORD_PTR> answers(windows.size(), 0);
    std::vector<std::thread> senders;
    for (size_t i = 0; i < windows.size(); ++i)
        senders.emplace_back([&, i] {
            SendMessageTimeoutW(windows[i], message, wParam, ENDSESSION_CLOSEAPP, SMTO_NORMAL, kHungMs, &answers[i]);
        });
    for (std::thread& sender : senders)
        sender.join();
    return answers;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    const bool cancelled = argc == 3 && std::wcscmp(argv[2], L"--cancelled") == 0;
    if (argc != 2 && !cancelled) {
        std::fputs("usage: end_session IMAGE [--cancelled]\n", stderr);
        return 2;
    }
    Search search{argv[1], {}, {}};
    EnumWindows(collect, reinterpret_cast<LPARAM>(&search));
    if (search.windows.empty())
        return 1;
    std::vector<HANDLE> processes;
    for (DWORD id : search.processes)
        processes.push_back(OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id));
    int yes = 0;
    for (DWORD_PTR answer : sendToEach(search.windows, WM_QUERYENDSESSION, 0))
        yes += answer ? 1 : 0;
    sendToEach(search.windows, WM_ENDSESSION, cancelled ? FALSE : TRUE);
    std::printf("%d of %d windows agreed to end\n", yes, int(search.windows.size()));
    if (cancelled)
        return 0;
    for (HANDLE process : processes) {
        DWORD code = STILL_ACTIVE;
        if (process && WaitForSingleObject(process, 10000) == WAIT_OBJECT_0 && GetExitCodeProcess(process, &code))
            std::printf("exit code %lu\n", code);
        else
            std::printf("still running\n");
        if (process)
            CloseHandle(process);
    }
    return 0;
}
