#include "db/settings/IniLocations.h"

#include <QDir>

#ifdef Q_OS_WIN
#include "db/settings/MachineFolder.h"

#include <windows.h>
#include <shlobj.h>
#endif

namespace {

const QString kFileName = QStringLiteral("/gondola/gondola.ini");

#ifdef Q_OS_WIN
// The folder as the session gives it (what the user's programs see), or
// the shell's own when the variable is missing or not a full path.
QString windowsFolder(const char* variable, REFKNOWNFOLDERID known)
{
    const QString fromEnvironment = qEnvironmentVariable(variable);
    if (QDir::isAbsolutePath(fromEnvironment))
        return QDir::fromNativeSeparators(fromEnvironment);
    PWSTR path = nullptr;
    QString folder;
    if (SUCCEEDED(SHGetKnownFolderPath(known, KF_FLAG_DONT_VERIFY, nullptr, &path)))
        folder = QDir::fromNativeSeparators(QString::fromWCharArray(path));
    CoTaskMemFree(path);
    return folder;
}
#endif

} // namespace

namespace IniLocations {

QString userFile()
{
#ifdef Q_OS_WIN
    return windowsFolder("APPDATA", FOLDERID_RoamingAppData) + kFileName;
#else
    const QString configHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (QDir::isAbsolutePath(configHome))
        return QDir::cleanPath(configHome) + kFileName;
    return QDir::homePath() + QStringLiteral("/.config") + kFileName;
#endif
}

// On Linux each folder of XDG_CONFIG_DIRS (/etc/xdg when unset), as the
// XDG rules have it; on Windows the folder only administrators may change.
QStringList machineFiles()
{
#ifdef Q_OS_WIN
    return {QDir::fromNativeSeparators(QString::fromStdWString(MachineFolder::iniFile()))};
#else
    QStringList paths;
    for (const QString& dir : qEnvironmentVariable("XDG_CONFIG_DIRS").split(QLatin1Char(':'), Qt::SkipEmptyParts))
        if (QDir::isAbsolutePath(dir))
            paths << QDir::cleanPath(dir) + kFileName;
    if (paths.isEmpty())
        paths << QStringLiteral("/etc/xdg") + kFileName;
    return paths;
#endif
}

QString fileOf(SettingsScope scope) { return scope == SettingsScope::AllUsers ? machineFiles().constFirst() : userFile(); }

} // namespace IniLocations
