#include "db/settings/ProgramPresence.h"

#ifdef _WIN32
#include <windows.h>

#include <initializer_list>

// The names packaging/windows/gondola.nsi looks for.
ProgramPresence::ProgramPresence()
    : m_local(CreateMutexW(nullptr, FALSE, L"Local\\Gondola.Aberto")),
      // Another user's session may hold it already, without giving us the
      // right to open it: the local one still marks this session.
      m_global(CreateMutexW(nullptr, FALSE, L"Global\\Gondola.Aberto"))
{
}

ProgramPresence::~ProgramPresence()
{
    for (void* handle : {m_local, m_global})
        if (handle)
            CloseHandle(handle);
}

#else

ProgramPresence::ProgramPresence() = default;
ProgramPresence::~ProgramPresence() = default;

#endif
