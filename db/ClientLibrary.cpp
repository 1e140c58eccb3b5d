/*
 * Finds the Firebird client at run time: the names are tried in order, and the first library that
 * exports the entry point supplies the master interface, which is kept for later calls.
 */
#include "ClientLibrary.h"

#include "DatabaseError.h"
#include "FirebirdApi.h"

#include <dlfcn.h>

ClientLibrary::ClientLibrary(QStringList names) : m_names(std::move(names)) {}

// The handle stays open: the client library keeps threads and state that do
// not survive being unloaded while the process runs.
ClientLibrary::~ClientLibrary() = default;

QStringList ClientLibrary::defaultNames()
{
#ifdef _WIN32
    return {QStringLiteral("fbclient.dll"), QStringLiteral("gds32.dll")};
#else
    return {QStringLiteral("libfbclient.so.2"), QStringLiteral("libfbclient.so")};
#endif
}

ClientLibrary& ClientLibrary::system()
{
    static ClientLibrary instance;
    return instance;
}

Firebird::IMaster* ClientLibrary::master()
{
    // Set only after a success, so a call that threw leaves it null and the next call searches
    // again.
    if (m_master)
        return m_master;
    QStringList failures;
    for (const QString& name : m_names) {
        // RTLD_NOW resolves the symbols at once, so a library with unresolved ones fails here and
        // the next name gets its turn.
        void* handle = dlopen(name.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            // dlerror clears its message when read, so it is taken once, straight after the
            // failure.
            failures << QString::fromLocal8Bit(dlerror());
            continue;
        }
        using GetMaster = Firebird::IMaster* (*)();
        auto getMaster = reinterpret_cast<GetMaster>(dlsym(handle, "fb_get_master_interface"));
        if (!getMaster) {
            failures << name + QStringLiteral(": fb_get_master_interface ausente");
            dlclose(handle);
            continue;
        }
        m_master = getMaster();
        return m_master;
    }
    throw DatabaseError(QStringLiteral("Biblioteca cliente do Firebird não encontrada (%1). "
                                       "Instale o cliente do Firebird nesta máquina.\n%2")
                            .arg(m_names.join(QStringLiteral(", ")), failures.join(QLatin1Char('\n'))));
}
