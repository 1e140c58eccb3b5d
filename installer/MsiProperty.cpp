/*
 * Reads an installer property in two calls, the first only to learn its length.
 */
#include "installer/MsiProperty.h"

std::wstring msiProperty(MSIHANDLE install, const wchar_t* name)
{
    DWORD length = 0;
    wchar_t none[1] = L"";
    if (MsiGetPropertyW(install, name, none, &length) != ERROR_MORE_DATA)
        return {};
    std::wstring value(length + 1, L'\0');
    // The count passed in includes the closing null; the one returned leaves it out.
    ++length;
    if (MsiGetPropertyW(install, name, value.data(), &length) != ERROR_SUCCESS)
        return {};
    value.resize(length);
    return value;
}
