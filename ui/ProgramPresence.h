#pragma once

// Lets the Windows installer see that the window is open, so that it never
// replaces files in use: a named mutex held for the program's whole run, in
// this session's namespace and in the machine's. Nothing on Linux.
class ProgramPresence {
public:
    ProgramPresence();
    ~ProgramPresence();
    ProgramPresence(const ProgramPresence&) = delete;
    ProgramPresence& operator=(const ProgramPresence&) = delete;

private:
    void* m_local = nullptr;
    void* m_global = nullptr;
};
