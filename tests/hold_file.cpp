// hold_file open|load PATH: holds PATH the way another program would, until
// a line (or the end) arrives on its standard input. "open" reads it without
// letting it be deleted, as a backup or a virus scan does; "load" maps it as
// a library, as a running program does. Prints "held" once it holds it. For
// the end-to-end test of the uninstaller, which must then remove nothing.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <cwchar>

int wmain(int argc, wchar_t** argv)
{
    if (argc != 3 || (std::wcscmp(argv[1], L"open") != 0 && std::wcscmp(argv[1], L"load") != 0)) {
        std::fputs("usage: hold_file open|load PATH\n", stderr);
        return 2;
    }
    const bool load = std::wcscmp(argv[1], L"load") == 0;
    const bool held = load ? LoadLibraryW(argv[2]) != nullptr
                           : CreateFileW(argv[2], GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                                         nullptr) != INVALID_HANDLE_VALUE;
    if (!held) {
        std::fprintf(stderr, "hold_file: cannot hold it (error %lu)\n", GetLastError());
        return 1;
    }
    std::puts("held");
    std::fflush(stdout);
    char line[16];
    std::fgets(line, sizeof line, stdin);
    return 0;
}
