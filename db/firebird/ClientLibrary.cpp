#include "db/firebird/ClientLibrary.h"

#include "base/DatabaseError.h"
#include "db/firebird/FirebirdApi.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>
#include <QStandardPaths>

#ifndef Q_OS_WIN
#include <clocale>
#include <langinfo.h>
#endif

ClientLibrary::ClientLibrary(QStringList names) : m_names(std::move(names)) {}

// The library stays loaded: the client keeps threads and state that do not
// survive being unloaded while the process runs.
ClientLibrary::~ClientLibrary() = default;

QStringList ClientLibrary::defaultNames()
{
#ifdef Q_OS_WIN
    // The client installed beside the program first, then the system's.
    const QString folder = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() + QLatin1Char('/')
                                                        : QString();
    QStringList names;
    for (const char* name : {"fbclient.dll", "gds32.dll"}) {
        if (!folder.isEmpty())
            names << folder + QLatin1String(name);
        names << QLatin1String(name);
    }
    return names;
#else
    return {QStringLiteral("libfbclient.so.2"), QStringLiteral("libfbclient.so")};
#endif
}

namespace {

// The Linux client turns a location given as UTF-8 into the process's own
// character set before it parses it: under the C locale (no LANG, as a
// service or a bare terminal has it) an accented folder fails there as an
// "Invalid connection string". The character type, and only it, is made
// UTF-8, as Qt itself wants it.
void characterTypeInUtf8()
{
#ifndef Q_OS_WIN
    const char* codeset = nl_langinfo(CODESET);
    if (codeset && QByteArray(codeset).compare("UTF-8", Qt::CaseInsensitive) == 0)
        return;
    if (!setlocale(LC_CTYPE, "C.UTF-8"))
        setlocale(LC_CTYPE, "C.utf8");
#endif
}

// The client keeps its log (firebird.log) in its root folder, by default the
// folder it was loaded from. For the client installed beside the program
// that is the program folder, which the clerk may not write and which the
// uninstaller must leave whole: ours logs into this user's own folder
// instead (%LOCALAPPDATA%\gondola\firebird), unless the machine names a
// root itself (FIREBIRD). The root must be named before the client loads.
// Whether it named one.
bool rootOutsideTheProgramFolder(const QString& libraryName)
{
#ifdef Q_OS_WIN
    if (!QCoreApplication::instance() || !qEnvironmentVariableIsEmpty("FIREBIRD")
        || !libraryName.startsWith(QCoreApplication::applicationDirPath() + QLatin1Char('/')))
        return false;
    const QString root =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/gondola/firebird");
    return QDir().mkpath(root) && qputenv("FIREBIRD", QDir::toNativeSeparators(root).toLocal8Bit());
#else
    Q_UNUSED(libraryName);
    return false;
#endif
}

} // namespace

ClientLibrary& ClientLibrary::system()
{
    static ClientLibrary instance;
    return instance;
}

Firebird::IMaster* ClientLibrary::master()
{
    if (m_master)
        return m_master;
    characterTypeInUtf8();
    QStringList failures;
    for (const QString& name : m_names) {
        const bool namedRoot = rootOutsideTheProgramFolder(name);
        QLibrary library(name);
        library.setLoadHints(QLibrary::ResolveAllSymbolsHint);
        if (!library.load()) {
            // A client installed on the machine keeps its own root.
            if (namedRoot)
                qunsetenv("FIREBIRD");
            failures << library.errorString();
            continue;
        }
        using GetMaster = Firebird::IMaster* (*)();
        auto getMaster = reinterpret_cast<GetMaster>(library.resolve("fb_get_master_interface"));
        if (!getMaster) {
            failures << name + QStringLiteral(": fb_get_master_interface ausente");
            library.unload();
            continue;
        }
        m_master = getMaster();
        return m_master;
    }
    throw DatabaseError(QStringLiteral("Biblioteca cliente do Firebird não encontrada (%1). "
                                       "Instale o cliente do Firebird nesta máquina.\n%2")
                            .arg(m_names.join(QStringLiteral(", ")), failures.join(QLatin1Char('\n'))));
}
