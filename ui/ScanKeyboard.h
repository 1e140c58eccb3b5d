#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <deque>
#include <functional>

class EntryWindow;
class QEvent;
class QKeyEvent;
class QLineEdit;
class QMessageBox;
class QWidget;

// The keyboard of the entry window during the scan cycle. A wedge scanner
// types the next barcode without anyone looking at the screen, so the
// window keeps to one model of the keys:
//
// - Every key the clerk typed is taken exactly once, in the order typed,
//   whether it came while an operation waited on the server, while a box
//   showed, or while a lookup ran: keys typed during an operation are held
//   here and given to the window, in order, once it and its box are over
//   (runOperation). Before they go, the window waits (kWindowActivationMs
//   at most) until it has the keyboard back from the keyring's dialog: a
//   focus change before that would start no lookup.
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
//   scan's. What a box scanned past said goes to the log area.
// - Held keys never join another scan's digits: a printable key typed or
//   held for a control other than the barcode field and the log area
//   starts a new barcode there.
//
// While keys are held or a box shows, mouse buttons on the window are
// dropped, so that no second operation starts inside the one that waits;
// a press on Confirmar that a box interrupted clicks nothing.
class ScanKeyboard : public QObject {
public:
    struct Controls {
        QWidget* window;
        QLineEdit* barcode;
        QWidget* confirm;
        QWidget* log;
        // Whose typed characters the window sees first (its key preview).
        QList<QWidget*> previewed;
    };

    // keyPress: the window's own handler of a typed character, which sees
    // each one first and takes it by setting it null.
    ScanKeyboard(EntryWindow& entry, const Controls& controls, std::function<void(QObject*, QChar&)> keyPress);

    // Runs operation with the keys typed meanwhile held, then gives them to
    // the window in the order they came. Nothing runs while the program ends.
    void runOperation(const std::function<void()>& operation);
    // Whether an operation is running.
    bool operating() const { return m_operations > 0; }
    // The window is closing: no box opens and no held scan runs from now
    // on. Ends the program's waits too (endSession) while an operation runs.
    void windowClosing();
    // Shows text in a box titled title, and returns once it is answered,
    // closed by the next scan, or passed over.
    void showMessage(const QString& title, const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Key {
        int key;
        Qt::KeyboardModifiers modifiers;
        QString text;
        // Typed into a box: the first character of a new scan.
        bool startsScan;
        // A printable character, not a key that ends a scan.
        bool printable;
    };

    // Holding: from the first hold to its last release, every key typed
    // into the window is kept instead of delivered. Holds nest.
    class Hold;
    // A key held, or typed into a box or into the window while it shows;
    // true when the event goes no further.
    bool holdOrAnswer(QObject* watched, QEvent* event);
    void keep(const QKeyEvent* key, bool startsScan);
    bool filterBoxKey(const QKeyEvent* key, bool intoWindow);
    // The window's key preview, and Confirmar's mouse.
    bool preview(QObject* watched, QEvent* event);
    bool filterConfirmMouse(QEvent* event);

    // Takes into the queue what has been typed so far, before a box opens.
    void collectTyped();
    // While box shows, a key that starts a scan closes it and is held with
    // the rest of that scan. With nullptr once it is closed: the held keys
    // that ended the scan it was about go with it.
    void watchBox(QMessageBox* box);
    // Instead of watchBox: when the keys held so far begin another scan, the
    // box is passed over; false, and nothing changes, otherwise.
    bool passOverBox();
    void logBoxScannedPast(const QString& text);

    // The window is closing, or the program ending.
    bool ending() const;
    void replayHeldKeys();
    void waitUntilActive();
    void takeKeyboardBack();
    // A printable character: the first of a new barcode, which replaces
    // the last one.
    void startScan(const QString& text);

    EntryWindow& m_entry;
    Controls m_controls;
    std::function<void(QObject*, QChar&)> m_keyPress;
    std::deque<Key> m_keys;
    QPointer<QMessageBox> m_box;
    // Whether the last box was closed by the next scan's first key, or passed over.
    bool m_boxClosedByScan = false;
    // How many of the held keys were typed before the box showed.
    size_t m_keysBeforeBox = 0;
    int m_holds = 0;
    int m_operations = 0;
    bool m_replaying = false;
    int m_boxesShown = 0;
    int m_boxesAtFocus = 0;
    bool m_pressMovedFocus = false;
    bool m_windowClosing = false;
};
