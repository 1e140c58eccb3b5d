#pragma once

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
