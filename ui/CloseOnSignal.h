#pragma once

class QWidget;

// The desktop session ending (SIGTERM) or Ctrl+C in the terminal that
// started the program (SIGINT) closes the window as its close button does,
// within a second even while an operation waits on the server: that wait is
// given up at once (an unknown commit is checked again by the next run's
// count, as after any lost connection), no box opens and no held scan runs.
// Left to the default, or to the Firebird client's own handler, the window
// would stay open over a client that has shut its connections down.
// On Windows, where a window program gets no such signals, the same comes
// of the session's end and of the Restart Manager an installer uses: at
// WM_ENDSESSION, when it says the session does end, never at the question
// before it (WM_QUERYENDSESSION), which another program may refuse.

// Holds both signals back from every thread; call it first in main, before
// any thread exists, so that none of them takes a signal meant for this.
void holdTerminationSignals();

// From now on a held signal closes window, from its event loop. Where the
// signals cannot be watched, they are let through again (their default
// ends the program).
void closeOnTerminationSignals(QWidget& window);
//
// Each asks for the program's end (ProgramEnd) first: every wait is given
// up at once, and no box opens and no held scan runs from then on.
