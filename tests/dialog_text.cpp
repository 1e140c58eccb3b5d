// dialog_text TITLE: prints, in UTF-8, the text of every control of each
// dialog (a message box, an installer's page) whose title begins with TITLE;
// exits 1 when there is none. For the end-to-end test of the installer, whose
// messages must name what they are about.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

void printUtf8(const std::wstring& text)
{
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), int(text.size()), nullptr, 0, nullptr, nullptr);
    std::string utf8(size_t(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), int(text.size()), utf8.data(), size, nullptr, nullptr);
    std::printf("%s\n", utf8.c_str());
}

// WM_GETTEXT, not GetWindowText: only the message reads another program's
// controls as they are now.
std::wstring textOf(HWND window)
{
    std::wstring text(size_t(SendMessageW(window, WM_GETTEXTLENGTH, 0, 0)) + 1, L'\0');
    text.resize(size_t(SendMessageW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()))));
    return text;
}

BOOL CALLBACK printControl(HWND control, LPARAM)
{
    printUtf8(textOf(control));
    return TRUE;
}

struct Search {
    const wchar_t* title;
    int found = 0;
};

BOOL CALLBACK printIfMessageBox(HWND window, LPARAM parameter)
{
    auto& search = *reinterpret_cast<Search*>(parameter);
    wchar_t className[16] = {};
    GetClassNameW(window, className, 16);
    if (std::wcscmp(className, L"#32770") == 0 && textOf(window).rfind(search.title, 0) == 0) {
        ++search.found;
        EnumChildWindows(window, printControl, 0);
    }
    return TRUE;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc != 2) {
        std::fputs("usage: dialog_text TITLE\n", stderr);
        return 2;
    }
    Search search{argv[1]};
    EnumWindows(printIfMessageBox, reinterpret_cast<LPARAM>(&search));
    return search.found > 0 ? 0 : 1;
}
