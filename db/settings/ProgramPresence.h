#pragma once

// Lets the Windows installer and uninstaller see that Gôndola runs here (the
// window or gondola-config), so that they never replace or remove files in
// use: a named mutex held for the program's whole run, in this session's
// namespace and in the machine's. Nothing on Linux.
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
