// gondola-events.dll holds only the event log's message table (its
// resources); Windows loads it as data to show the window's failures.
#include <windows.h>

extern "C" BOOL WINAPI EventMessagesEntry(HINSTANCE, DWORD, LPVOID) { return TRUE; }
