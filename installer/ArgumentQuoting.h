#pragma once

#include <string>

// One argument as a Windows program's command line carries it, so that
// CommandLineToArgvW (and so Qt, and the C runtime) gives it back exactly:
// quotes inside it and backslashes before them or at its end included
// ("C:\Dados\" would otherwise swallow its closing quote).
std::wstring quotedArgument(const std::wstring& argument);
