/*
 * Announces the program's end once, to the registered listeners and then through a Qt signal, with
 * one mutex ordering the request against listeners that come and go.
 */
#include "base/ProgramEnd.h"

ProgramEnd& ProgramEnd::program()
{
    static ProgramEnd instance;
    return instance;
}

void ProgramEnd::request()
{
    {
        std::lock_guard lock(m_mutex);
        if (m_requested.exchange(true))
            return;
        for (const auto& onEnd : m_listeners)
            onEnd();
    }
    // Emitted after the lock is released, so a directly connected slot can destroy a Listener
    // without deadlock.
    emit ended();
}

ProgramEnd::Listener ProgramEnd::listen(std::function<void()> onEnd)
{
    std::unique_lock lock(m_mutex);
    if (m_requested.load()) {
        lock.unlock();
        onEnd();
        return Listener(*this, m_listeners.end(), false);
    }
    m_listeners.push_back(std::move(onEnd));
    return Listener(*this, std::prev(m_listeners.end()), true);
}

ProgramEnd::Listener::~Listener()
{
    if (!m_listening)
        return;
    std::lock_guard lock(m_end.m_mutex);
    m_end.m_listeners.erase(m_entry);
}
