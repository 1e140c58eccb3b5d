#include "db/settings/ProgramPresence.h"

#ifdef _WIN32
#include <windows.h>

#include <initializer_list>

namespace {
// The names packaging/windows/gondola.nsi looks for too.
const wchar_t* const kLocalName = L"Local\\Gondola.Aberto";
const wchar_t* const kGlobalName = L"Global\\Gondola.Aberto";
} // namespace

bool ProgramPresence::seen()
{
    for (const wchar_t* name : {kLocalName, kGlobalName}) {
        if (HANDLE handle = OpenMutexW(SYNCHRONIZE, FALSE, name)) {
            CloseHandle(handle);
            return true;
        }
        if (GetLastError() == ERROR_ACCESS_DENIED)
            return true;
    }
    return false;
}

ProgramPresence::ProgramPresence()
    : m_local(CreateMutexW(nullptr, FALSE, kLocalName)),
      // Another user's session may hold it already, without giving us the
      // right to open it: the local one still marks this session.
      m_global(CreateMutexW(nullptr, FALSE, kGlobalName))
{
}

ProgramPresence::~ProgramPresence()
{
    for (void* handle : {m_local, m_global})
        if (handle)
            CloseHandle(handle);
}

#else

bool ProgramPresence::seen() { return false; }

ProgramPresence::ProgramPresence() = default;
ProgramPresence::~ProgramPresence() = default;

#endif
