#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <deque>

class QDialog;
class QKeyEvent;
class QWidget;

// The keys a clerk types while the window waits on the server, kept in
// order for the window to take once the wait and its box are over. A wedge
// scanner types the next barcode without anyone looking at the screen: its
// digits and Enters must neither vanish nor answer a box that came up after
// them. While keys are held, mouse buttons on the window are dropped, so that
// no second operation starts inside the one that waits.
class HeldKeys : public QObject {
public:
    struct Key {
        int key;
        Qt::KeyboardModifiers modifiers;
        QString text;
        // Typed into a box: the first character of a new scan.
        bool startsScan;
    };

    // startsScan: whether a key starts a new scan (a printable character).
    HeldKeys(QWidget& window, bool (*startsScan)(const QKeyEvent*));

    // From the first hold to its last release, every key typed into the
    // window is kept instead of delivered. Holds nest.
    void hold() { ++m_holds; }
    void release() { --m_holds; }

    // Takes into the queue what has been typed so far, before a box opens
    // and blocks the window, which would drop it.
    void collectTyped();
    // While box is shown, a key that starts a scan closes it and is held
    // with the rest of that scan; Enter, Space and clicks answer the box.
    void watchBox(QDialog* box) { m_box = box; m_boxClosedByScan = false; }

    bool empty() const { return m_keys.empty(); }
    Key takeFirst();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void keep(const QKeyEvent* key, bool startsScan);

    QWidget& m_window;
    bool (*m_startsScan)(const QKeyEvent*);
    std::deque<Key> m_keys;
    QPointer<QDialog> m_box;
    bool m_boxClosedByScan = false;
    int m_holds = 0;
};

// Holds the window's keys for as long as it lives.
class KeyHold {
public:
    explicit KeyHold(HeldKeys& keys) : m_keys(keys) { m_keys.hold(); }
    ~KeyHold() { m_keys.release(); }
    KeyHold(const KeyHold&) = delete;
    KeyHold& operator=(const KeyHold&) = delete;

private:
    HeldKeys& m_keys;
};
