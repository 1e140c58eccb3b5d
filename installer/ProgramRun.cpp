/*
 * Runs a program without a console window and gathers its output and error streams, in the order
 * written, through one pipe. The calling thread both drains the pipe and watches the time, then
 * ends a program that is still running. Failures to create the pipe or start the program return
 * early with a text in failure; otherwise the output is decoded as UTF-8.
 */
#include "installer/ProgramRun.h"

#include "installer/ArgumentQuoting.h"

#include <windows.h>

#include <string>

namespace {

std::wstring fromUtf8(const std::string& bytes)
{
    // MultiByteToWideChar refuses a length of zero.
    if (bytes.empty())
        return {};
    const int length = MultiByteToWideChar(CP_UTF8, 0, bytes.data(), int(bytes.size()), nullptr, 0);
    std::wstring text(size_t(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, bytes.data(), int(bytes.size()), text.data(), length);
    return text;
}

} // namespace

ProgramRun runProgram(const std::wstring& program, const std::wstring& arguments, unsigned long timeoutMs)
{
    ProgramRun run;
    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inheritable, 0)) {
        run.failure = L"erro " + std::to_wstring(GetLastError()) + L" ao criar a saída do programa";
        return run;
    }
    // Only the write end is for the program to inherit.
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nullptr;
    startup.hStdOutput = writeEnd;
    startup.hStdError = writeEnd;
    std::wstring commandLine = quotedArgument(program) + L' ' + arguments;
    PROCESS_INFORMATION process{};
    run.started = CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                                 nullptr, nullptr, &startup, &process);
    // Taken before CloseHandle, which may change the last error.
    const DWORD startError = GetLastError();
    // With this copy left open the pipe would never count as closed, and the loop below would last
    // until the deadline.
    CloseHandle(writeEnd);
    if (!run.started) {
        CloseHandle(readEnd);
        run.failure = L"erro " + std::to_wstring(startError) + L" ao iniciar " + program;
        return run;
    }
    // Read until the program and every copy of the pipe's end are gone, or
    // the time is up; the reading happens here, so a full pipe never
    // stops the program.
    std::string bytes;
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    for (;;) {
        DWORD available = 0;
        if (!PeekNamedPipe(readEnd, nullptr, 0, nullptr, &available, nullptr))
            break; // the program's end of the pipe is closed
        if (available) {
            std::string chunk(available, '\0');
            DWORD got = 0;
            if (!ReadFile(readEnd, chunk.data(), available, &got, nullptr))
                break;
            bytes.append(chunk, 0, got);
            continue;
        }
        if (GetTickCount64() >= deadline)
            break;
        // Sleeps at most 50 ms before looking at the pipe again.
        WaitForSingleObject(process.hProcess, 50);
    }
    const ULONGLONG now = GetTickCount64();
    // A program may close its output before it exits, so it gets the time left: with 5000 ms
    // allowed and the pipe closed at 1200, 3800 more. Past the deadline the wait is 0, as the
    // unsigned subtraction would wrap.
    run.finished = WaitForSingleObject(process.hProcess, DWORD(now < deadline ? deadline - now : 0)) == WAIT_OBJECT_0;
    if (!run.finished)
        TerminateProcess(process.hProcess, ERROR_TIMEOUT);
    GetExitCodeProcess(process.hProcess, &run.exitCode);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    CloseHandle(readEnd);
    // Decoded only once complete, since a chunk may end in the middle of a character.
    run.output = fromUtf8(bytes);
    return run;
}
