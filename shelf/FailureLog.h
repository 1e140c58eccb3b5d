#pragma once

#include <QString>

#include <functional>

// What support reads after a clerk's "it gave an error": each failure the
// window showed, in the system's own log, as one line: the operation, the
// server of the location, where the location was set (from: a file, or
// Group Policy's key) and the message (which never holds a password).
// Windows: the Application event log, source "Gôndola". Elsewhere: syslog,
// which the journal keeps (journalctl -t gondola). Nothing is kept in a
// file of the program's own.
//
// Returns false when the system refused the line. Only Windows says so;
// syslog never answers, so there true means only that nothing refused it.
bool logFailure(const QString& operation, const QString& location, const QString& from, const QString& message);

// The line logFailure writes.
QString failureLogLine(const QString& operation, const QString& location, const QString& from, const QString& message);

// Where logFailure's lines go in place of the system's log, and what it
// returns for each: a test reads there the lines the window's own
// operations wrote, on a platform whose log it cannot read back (Wine's
// event log keeps nothing). Returns the sink it replaces; an empty one
// puts the system's log back.
using FailureLogSink = std::function<bool(const QString& line)>;
FailureLogSink setFailureLogSink(FailureLogSink sink);
