#pragma once

#include <windows.h>

#include <msiquery.h>

#include <string>

// A property of the running install ("" when it is not set); in a deferred
// action, only CustomActionData can be read.
std::wstring msiProperty(MSIHANDLE install, const wchar_t* name);
