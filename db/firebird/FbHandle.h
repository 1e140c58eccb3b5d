#pragma once

#include "db/firebird/DatabaseError.h"
#include "db/firebird/FirebirdApi.h"

#include <utility>

// Holds a reference-counted Firebird interface and releases it when dropped.
// A successful commit, close, free or detach has already released its
// object: call forget() then, never reset().
template <class T>
class FbRef {
public:
    FbRef() = default;
    explicit FbRef(T* object) : m_object(object) {}
    ~FbRef() { reset(); }
    FbRef(FbRef&& other) noexcept : m_object(std::exchange(other.m_object, nullptr)) {}
    FbRef& operator=(FbRef&& other) noexcept
    {
        if (this != &other) {
            reset();
            m_object = std::exchange(other.m_object, nullptr);
        }
        return *this;
    }
    FbRef(const FbRef&) = delete;
    FbRef& operator=(const FbRef&) = delete;

    T* get() const { return m_object; }
    T* operator->() const { return m_object; }
    explicit operator bool() const { return m_object != nullptr; }
    void reset(T* object = nullptr)
    {
        if (m_object)
            m_object->release();
        m_object = object;
    }
    void forget() { m_object = nullptr; }

private:
    T* m_object = nullptr;
};

// Holds an interface that ends with dispose() (status, builders).
template <class T>
class FbDisposable {
public:
    explicit FbDisposable(T* object) : m_object(object) {}
    ~FbDisposable()
    {
        if (m_object)
            m_object->dispose();
    }
    FbDisposable(const FbDisposable&) = delete;
    FbDisposable& operator=(const FbDisposable&) = delete;
    T* get() const { return m_object; }
    T* operator->() const { return m_object; }

private:
    T* m_object;
};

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
            DatabaseError error = DatabaseError::fromStatus(m_master, m_status.get());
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
    Firebird::IMaster* m_master;
    FbDisposable<Firebird::IStatus> m_status;
    Firebird::CheckStatusWrapper m_wrapper;
};
