#pragma once

#include <windows.h>

#include <msiquery.h>

#include <string>

// What the actions tell Windows Installer: a line in its log (kept by
// MsiLogging even when the deployment asked for no log), or a failure,
// which is logged and, in an install with a window, shown in a box.
namespace MsiLog {

void line(MSIHANDLE install, const std::wstring& text);
void failure(MSIHANDLE install, const std::wstring& text);

} // namespace MsiLog
