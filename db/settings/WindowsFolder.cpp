/*
 * Takes a folder's path from an environment variable when that holds a full path, and otherwise
 * asks the shell.
 */
#include "db/settings/WindowsFolder.h"

namespace {

bool separator(wchar_t c) { return c == L'\\' || c == L'/'; }

bool fullPath(const std::wstring& path)
{
    return (path.size() >= 3 && path[1] == L':' && separator(path[2]))
           || (path.size() >= 2 && separator(path[0]) && separator(path[1]));
}

} // namespace

std::wstring windowsFolder(const wchar_t* variable, REFKNOWNFOLDERID known)
{
    std::wstring fromEnvironment(MAX_PATH, L'\0');
    const DWORD length = GetEnvironmentVariableW(variable, fromEnvironment.data(), DWORD(fromEnvironment.size()));
    // The call returns 0 for a missing variable and the needed size for one too long; both leave
    // an empty string, so the shell is asked.
    fromEnvironment.resize(length < fromEnvironment.size() ? length : 0);
    if (fullPath(fromEnvironment))
        return fromEnvironment;
    wchar_t* path = nullptr;
    std::wstring folder;
    if (SUCCEEDED(SHGetKnownFolderPath(known, KF_FLAG_DONT_VERIFY, nullptr, &path)))
        folder = path;
    CoTaskMemFree(path);
    return folder;
}
