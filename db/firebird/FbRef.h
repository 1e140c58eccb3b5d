#pragma once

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
