#pragma once

// Lets the Windows installer and uninstaller see that Gôndola runs here (the
// window or gondola-config), so that they never replace or remove files in
// use: a named mutex held for the program's whole run, in this session's
// namespace and in the machine's. Nothing on Linux. Qt-free: the MSI's own
// actions ask it too.
class ProgramPresence {
public:
    // Whether the window or gondola-config runs in this session or another:
    // a marker that exists but may not be opened (a clerk's, asked by an
    // administrator's elevated install) counts as open.
    static bool seen();

    ProgramPresence();
    ~ProgramPresence();
    ProgramPresence(const ProgramPresence&) = delete;
    ProgramPresence& operator=(const ProgramPresence&) = delete;

private:
    void* m_local = nullptr;
    void* m_global = nullptr;
};
