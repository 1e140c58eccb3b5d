#pragma once

#include <QDeadlineTimer>
#include <QProcess>
#include <QThread>

// Waits at most ms for process to exit; true once it has. QProcess's own
// waitForFinished also returns false when the process is already done, and
// at once on an error on one of its pipes while it still runs: this waits
// for the process itself.
inline bool waitForExit(QProcess& process, int ms)
{
    const QDeadlineTimer deadline(ms);
    while (process.state() != QProcess::NotRunning) {
        if (deadline.hasExpired())
            return false;
        if (!process.waitForFinished(int(deadline.remainingTime())))
            QThread::msleep(20);
    }
    return true;
}

// What a test says of a process that did not exit in time.
inline QByteArray whyNotFinished(QProcess& process)
{
    return QStringLiteral("%1 did not finish: %2 (state %3); it wrote: %4")
        .arg(process.program(), process.errorString())
        .arg(int(process.state()))
        .arg(QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError()))
        .toUtf8();
}
