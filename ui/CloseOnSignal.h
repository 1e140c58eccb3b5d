#pragma once

class QWidget;

// The desktop session ending (SIGTERM) or Ctrl+C in the terminal that
// started the program (SIGINT) closes the window as its close button does.
// Left to the default, or to the Firebird client's own handler, the window
// would stay open over a client that has shut its connections down.
// Nothing happens on Windows, where a window program gets no such signals.

// Holds both signals back from every thread; call it first in main, before
// any thread exists, so that none of them takes a signal meant for this.
void holdTerminationSignals();

// From now on a held signal closes window, from its event loop.
void closeOnTerminationSignals(QWidget& window);
