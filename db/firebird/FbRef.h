#pragma once

#include <utility>

// Holds a reference-counted Firebird interface and releases it when dropped.
// A successful commit, close, free or detach has already released its
// object: call forget() then, never reset(); endOrRelease() does both.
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

    // The quiet way out: ends the object with end (a close, free, detach or
    // commit that releases it when it succeeds, and says whether it did),
    // and forgets it then; releases it when end fails or throws.
    template <class End>
    void endOrRelease(End&& end) noexcept
    {
        if (!m_object)
            return;
        bool ended = false;
        try {
            ended = end(m_object);
        } catch (...) {
        }
        if (ended)
            forget();
        else
            reset();
    }

private:
    T* m_object = nullptr;
};
