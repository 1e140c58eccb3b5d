#pragma once

#include <windows.h>

#include <shlobj.h>

#include <string>

// A folder of the session, as the session's variable gives it (what the
// user's programs see), or the shell's own when the variable is missing or
// not a full path (a drive's, or a share's). Empty when neither says.
// Qt-free: the installers' own actions use it too.
std::wstring windowsFolder(const wchar_t* variable, REFKNOWNFOLDERID known);
