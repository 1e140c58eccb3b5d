/*
 * Builds the gondola.ini paths from the environment on every call, without looking whether a file
 * is there. fileOf chooses between the other two functions, and takes the first entry of the
 * machine's list.
 */
#include "db/settings/IniLocations.h"

#include <QDir>

#ifdef Q_OS_WIN
#include "db/settings/MachineFolder.h"
#include "db/settings/WindowsFolder.h"
#endif

namespace {

const QString kFileName = QStringLiteral("/gondola/gondola.ini");

} // namespace

namespace IniLocations {

QString userFile()
{
#ifdef Q_OS_WIN
    return QDir::fromNativeSeparators(QString::fromStdWString(windowsFolder(L"APPDATA", FOLDERID_RoamingAppData)))
           + kFileName;
#else
    const QString configHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    // An unset, empty or relative value is not an absolute path, so all three fall through to
    // ~/.config.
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
    // Relative entries were dropped above: "etc:/opt/x/" gives only /opt/x/gondola/gondola.ini,
    // and "etc" alone comes here. The list is thus never empty, which constFirst in fileOf needs.
    if (paths.isEmpty())
        paths << QStringLiteral("/etc/xdg") + kFileName;
    return paths;
#endif
}

QString fileOf(SettingsScope scope) { return scope == SettingsScope::AllUsers ? machineFiles().constFirst() : userFile(); }

} // namespace IniLocations
