// run_restricted PROGRAM [ARGUMENTS...]: runs the program as a clerk's
// session would, with this process's token less the Administrators group
// (kept for denying only, as in an administrator's token before UAC
// elevates it); waits for it and exits with its exit code. For the
// end-to-end test, where Wine runs every program as an administrator.
#include <windows.h>

#include <cstdio>

int wmain(int argc, wchar_t**)
{
    if (argc < 2) {
        std::fputs("usage: run_restricted PROGRAM [ARGUMENTS...]\n", stderr);
        return 2;
    }
    // The command line past this program's own name, as it was given.
    const wchar_t* line = GetCommandLineW();
    for (bool quoted = false; *line && (quoted || (*line != L' ' && *line != L'\t')); ++line)
        if (*line == L'"')
            quoted = !quoted;
    while (*line == L' ' || *line == L'\t')
        ++line;
    HANDLE token = nullptr;
    SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
    PSID administrators = nullptr;
    HANDLE restricted = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ALL_ACCESS, &token)
        || !AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0,
                                     &administrators)) {
        std::fprintf(stderr, "run_restricted: no token (error %lu)\n", GetLastError());
        return 2;
    }
    SID_AND_ATTRIBUTES denyOnly{administrators, 0};
    // CheckTokenMembership asks an impersonation token.
    HANDLE asked = nullptr;
    BOOL stillAdministrator = TRUE;
    if (!CreateRestrictedToken(token, 0, 1, &denyOnly, 0, nullptr, 0, nullptr, &restricted)
        || !DuplicateToken(restricted, SecurityIdentification, &asked)
        || !CheckTokenMembership(asked, administrators, &stillAdministrator) || stillAdministrator) {
        std::fprintf(stderr, "run_restricted: no token without the Administrators group (error %lu)\n", GetLastError());
        return 2;
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION process{};
    wchar_t commandLine[8192];
    lstrcpynW(commandLine, line, 8192);
    if (!CreateProcessAsUserW(restricted, nullptr, commandLine, nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                              &process)) {
        std::fprintf(stderr, "run_restricted: cannot start it (error %lu)\n", GetLastError());
        return 2;
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 2;
    GetExitCodeProcess(process.hProcess, &code);
    return int(code);
}
