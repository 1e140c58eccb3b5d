#pragma once

#include <QString>
#include <QStringList>

// Where the gondola.ini files are (IniFile reads and writes them): the
// user's own (%APPDATA%\gondola on Windows, $XDG_CONFIG_HOME/gondola,
// ~/.config/gondola by default, on Linux), and the machine's, for every user
// of the station (an administrator's: %ProgramData%\gondola on Windows; on
// Linux gondola/ in each folder of XDG_CONFIG_DIRS, /etc/xdg by default,
// written in the first).
enum class SettingsScope { User, AllUsers };

namespace IniLocations {

QString userFile();
// In the order they count.
QStringList machineFiles();
// The one a scope writes: the user's, or the machine's first.
QString fileOf(SettingsScope scope);

} // namespace IniLocations
