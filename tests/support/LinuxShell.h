#pragma once

#include <QString>

// A shell command on the Linux side of the test machine (xdotool, wmctrl,
// the private server's script): run directly on Linux; under Wine, where a
// Windows process may start a Linux program but not wait for it, served by
// tools/wine-test through files in GONDOLA_TEST_CONTROL_DIR.
namespace LinuxShell {

// Waits for command; its standard output, or the test process ends
// (qFatal) with what it wrote when it fails.
QString run(const QString& command);
// Starts command and returns at once.
void start(const QString& command);

// Under Wine: a request to tools/wine-test ("kill", "start", "run CMD",
// "start-shell CMD"), and its answer: "ok" on the first line, then what
// the command wrote; otherwise why it failed.
QString askWineTest(const QString& request);

} // namespace LinuxShell
