#pragma once

#include "base/DatabaseError.h"
#include "db/firebird/FbDisposable.h"
#include "db/firebird/FirebirdApi.h"

// A status for one call sequence; check() turns an error into DatabaseError.
class FbStatus {
public:
    explicit FbStatus(Firebird::IMaster* master)
        : m_master(master), m_status(master->getStatus()), m_wrapper(m_status.get())
    {
    }
    Firebird::CheckStatusWrapper* get() { return &m_wrapper; }
    bool failed() const { return (m_wrapper.getState() & Firebird::IStatus::STATE_ERRORS) != 0; }
    void check()
    {
        if (failed()) {
            DatabaseError error = FbStatus::error(m_master, m_status.get());
            m_wrapper.init();
            throw error;
        }
    }
    void clear() { m_wrapper.init(); }
    // The first error code of a failed call; 0 when none.
    long errorCode() const
    {
        const intptr_t* v = m_status->getErrors();
        return v && v[0] == isc_arg_gds ? long(v[1]) : 0;
    }

private:
    // The whole status vector as readable text, with its first error code
    // and its SQLSTATE.
    static DatabaseError error(Firebird::IMaster* master, Firebird::IStatus* status);

    Firebird::IMaster* m_master;
    FbDisposable<Firebird::IStatus> m_status;
    Firebird::CheckStatusWrapper m_wrapper;
};
