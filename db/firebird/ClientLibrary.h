#pragma once

#include <QStringList>

namespace Firebird { class IMaster; }

// The Firebird client library, loaded on first use so that a machine
// without it still starts the program and gets a readable error instead.
class ClientLibrary {
public:
    // Library names tried in order; the default is the platform's client.
    explicit ClientLibrary(QStringList names = defaultNames());
    ~ClientLibrary();
    ClientLibrary(const ClientLibrary&) = delete;
    ClientLibrary& operator=(const ClientLibrary&) = delete;

    // The master interface; throws DatabaseError when no library loads.
    Firebird::IMaster* master();

    static QStringList defaultNames();
    // The process-wide instance for the default names.
    static ClientLibrary& system();

private:
    QStringList m_names;
    Firebird::IMaster* m_master = nullptr;
};
