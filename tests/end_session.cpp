// end_session IMAGE: asks every top-level window of each running IMAGE
// (gondola.exe) to end, as the Restart Manager does for an installer that
// replaces files in use: WM_QUERYENDSESSION with ENDSESSION_CLOSEAPP, then
// WM_ENDSESSION. Each window is asked from a thread of its own, so that a
// thread busy elsewhere does not keep the question from the others (Windows
// does not wait on a thread that does not answer either). Prints how many
// windows said yes; exits 1 when that program had no window to ask. For the
// end-to-end test of the window.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <thread>
#include <vector>

namespace {

struct Search {
    const wchar_t* image;
    std::vector<HWND> windows;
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
    if (isImage(processId, search.image))
        search.windows.push_back(window);
    return TRUE;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc != 2) {
        std::fputs("usage: end_session IMAGE\n", stderr);
        return 2;
    }
    Search search{argv[1], {}};
    EnumWindows(collect, reinterpret_cast<LPARAM>(&search));
    if (search.windows.empty())
        return 1;
    std::vector<DWORD_PTR> answers(search.windows.size(), 0);
    std::vector<std::thread> askers;
    for (size_t i = 0; i < search.windows.size(); ++i)
        askers.emplace_back([&, i] {
            SendMessageTimeoutW(search.windows[i], WM_QUERYENDSESSION, 0, ENDSESSION_CLOSEAPP, SMTO_NORMAL, 10000,
                                &answers[i]);
        });
    for (std::thread& asker : askers)
        asker.join();
    int yes = 0;
    for (DWORD_PTR answer : answers)
        yes += answer ? 1 : 0;
    for (HWND window : search.windows)
        SendMessageTimeoutW(window, WM_ENDSESSION, TRUE, ENDSESSION_CLOSEAPP, SMTO_NORMAL, 5000, nullptr);
    std::printf("%d of %d windows agreed to end\n", yes, int(search.windows.size()));
    return 0;
}
