#pragma once

#include <string>

// The folder of the machine's gondola.ini (%ProgramData%\gondola) on
// Windows, as only administrators may change it. Every user may create
// files and folders under %ProgramData%: a clerk who made this one first
// would own it, and could point every user of the station at another
// server. Qt-free: the installers' own actions use it too.
namespace MachineFolder {

// %ProgramData%\gondola as this session names it, without a closing
// backslash; empty if Windows does not say where %ProgramData% is.
std::wstring path();
// The machine's gondola.ini in it.
std::wstring iniFile();

// Whether this program runs with an administrator's rights: elevated, or
// as the system (an installer's own actions).
bool mayChange();

// Creates the folder, or takes it over: the Administrators group owns it,
// the system and administrators may change it, every user may read it (a
// protected list, so nothing above it adds rights), and the gondola.ini in
// it gets the same owner and only the folder's rights. A link in its place
// (a junction a clerk made) is taken away first. Returns why it could not,
// in Portuguese; empty when done.
std::wstring protect();

} // namespace MachineFolder
