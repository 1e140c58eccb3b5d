#pragma once

#include <QObject>

#include <atomic>
#include <functional>
#include <list>
#include <mutex>

// The program's end, asked for once, from any thread: the watch of the
// termination signals, the watch of the Windows session, or the window
// closed while an operation waits. Every wait of the program ends at it,
// without looking again and again: the server's watchdog gives its waits
// up; a wait on another thread hears of it from a listener, and an event
// loop from the ended signal, which Qt queues to the receiver's thread.
class ProgramEnd : public QObject {
    Q_OBJECT
public:
    static ProgramEnd& program();

    // From any thread; the first call counts, for good. Runs each listener
    // on this thread, then emits ended.
    void request();
    bool requested() const { return m_requested.load(); }

    // Runs what it is given once the end is requested (on the requesting
    // thread), as long as it lives; at once, on this thread, if the end was
    // requested before.
    class Listener {
    public:
        ~Listener();
        Listener(const Listener&) = delete;
        Listener& operator=(const Listener&) = delete;

    private:
        friend class ProgramEnd;
        using Entry = std::list<std::function<void()>>::iterator;
        Listener(ProgramEnd& end, Entry entry, bool listening) : m_end(end), m_entry(entry), m_listening(listening) {}
        ProgramEnd& m_end;
        Entry m_entry;
        bool m_listening;
    };
    [[nodiscard]] Listener listen(std::function<void()> onEnd);

signals:
    void ended();

private:
    friend class ProgramEndTestAccess;
    ProgramEnd() = default;
    std::atomic<bool> m_requested = false;
    // Held while the listeners run, so that one that goes waits for them.
    std::mutex m_mutex;
    std::list<std::function<void()>> m_listeners;
};
