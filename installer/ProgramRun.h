#pragma once

#include <string>

// A program run to its end, with no window, and what it printed (its
// output and its errors, together, as UTF-8 text).
struct ProgramRun {
    bool started = false;
    bool finished = false; // false: it was ended at the time limit
    unsigned long exitCode = 0;
    std::wstring output;
    std::wstring failure; // why it could not start
};

ProgramRun runProgram(const std::wstring& program, const std::wstring& arguments, unsigned long timeoutMs);
