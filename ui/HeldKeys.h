#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <deque>

class QKeyEvent;
class QMessageBox;
class QWidget;

// The keyboard during the scan cycle. A wedge scanner types the next
// barcode without anyone looking at the screen, so the window keeps to one
// model of the keys:
//
// - Every key the clerk typed is taken exactly once, in the order typed,
//   whether it came while an operation waited on the server, while a box
//   showed, or while a lookup ran: keys typed during an operation are held
//   here and given to the window, in order, once it and its box are over.
// - A box the cycle opens is answered only by a key pressed after it
//   showed: Enter, Space, Esc or a click answer it; a printable key closes
//   it and is the first of the next scan, held behind the keys before it.
//   The box never takes the keyboard from the window (a window system
//   that hands the keyboard to a box and back drops what is typed
//   meanwhile): the window's keys answer it, and reach no control of the
//   window while it shows.
// - Keys typed before the box showed wait behind it and never answer it.
//   Those among them that end the scan the box was about (the scanner's
//   Enter or Tab, the clerk's Enter on Confirmar), before the next scan's
//   first character, end with it: they were typed for the product the box
//   refused, and would look it up again or confirm nothing.
// - A clerk who began the next scan before the box could show has scanned
//   past it: it does not show, as that scan's first key would have closed
//   it, and the keys after it (that scan's Enter among them) stay that
//   scan's.
// - Held keys never join another scan's digits: a printable key held for
//   a control other than the barcode field starts a new barcode there.
//
// While keys are held or a box shows, mouse buttons on the window are
// dropped, so that no second operation starts inside the one that waits.
class HeldKeys : public QObject {
public:
    struct Key {
        int key;
        Qt::KeyboardModifiers modifiers;
        QString text;
        // Typed into a box: the first character of a new scan.
        bool startsScan;
        // A printable character (startsScan's test), not a key that ends a scan.
        bool printable;
    };

    // startsScan: whether a key starts a new scan (a printable character).
    HeldKeys(QWidget& window, bool (*startsScan)(const QKeyEvent*));

    // From the first hold to its last release, every key typed into the
    // window is kept instead of delivered. Holds nest.
    void hold() { ++m_holds; }
    void release() { --m_holds; }

    // Takes into the queue what has been typed so far, before a box opens:
    // those keys were typed before it showed.
    void collectTyped();
    // While box is shown, a key that starts a scan closes it and is held
    // with the rest of that scan; Enter, Space, Esc and clicks answer the
    // box. Call it with nullptr once the box is closed: the held keys that
    // ended the scan it was about go with it.
    void watchBox(QMessageBox* box);
    // Whether the last box watched was closed by the next scan's first key.
    bool boxClosedByScan() const { return m_boxClosedByScan; }
    // Instead of watchBox: when the keys held so far begin another scan,
    // the box is passed over (boxClosedByScan() then says so) and the keys
    // that ended the scan it was about go; false, and nothing changes,
    // otherwise.
    bool passOverBox();

    bool empty() const { return m_keys.empty(); }
    Key takeFirst();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void keep(const QKeyEvent* key, bool startsScan);
    // A key while the box shows, typed into it or into the window.
    bool filterBoxKey(const QKeyEvent* key, bool intoWindow);

    QWidget& m_window;
    bool (*m_startsScan)(const QKeyEvent*);
    std::deque<Key> m_keys;
    QPointer<QMessageBox> m_box;
    bool m_boxClosedByScan = false;
    // How many of the held keys were typed before the box showed.
    size_t m_keysBeforeBox = 0;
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
