#pragma once

#include <QString>
#include <Qt>

#include <deque>
#include <optional>

// The model of the entry window's keyboard during the scan cycle, with no
// widget in it: it takes what happens (a key, an operation's start and end,
// a box about to show, a close request, Confirmar's mouse) and says what the
// window does with it. ScanKeyboard applies it to the real window.
//
// A wedge scanner types the next barcode without anyone looking, so:
// - every key is taken once, in the order typed: keys typed while an
//   operation waits, or while a box shows, are held and given back in order
//   once it is over;
// - a box is answered only by a key pressed after it showed (Enter, Space,
//   Esc, Alt+F4; Ctrl+C copies it); keys typed before it wait behind it;
// - a notice (a box that reports and changes nothing) is closed by the next
//   scan's first key, or passed over when that scan was typed before it
//   could show; what it said then goes to the log area. A failure is never
//   passed over nor closed by a scan: the scan waits behind it;
// - the keys that ended the scan a box was about, typed before it showed
//   and before the next scan's first character, go with the box: they would
//   look the refused product up again or confirm nothing;
// - digits typed into the log area since it got the focus or a click, and
//   ended by Enter or Tab, are a scan: they leave the log area as they came
//   and start a barcode in the barcode field; any other text typed there is
//   a note, written where it was typed.
class ScanKeys {
public:
    enum class Phase {
        Idle,            // keys go to the window as typed
        Operating,       // an operation waits: the window's keys are held
        BoxOpening,      // a box is about to show: keys are held, typed before it
        BoxShown,        // a box shows: the window's keys answer it or are held
        BoxClosedByScan, // a scan's first key closed the box, which is going
        Replaying,       // held keys are going back to the window, in order
        Ending,          // the window closes: nothing is held, shown or run
    };

    // A notice may be passed over, or closed by the next scan; a failure
    // (an operation that did not happen) always shows until it is answered.
    enum class BoxKind { Notice, Failure };

    struct Key {
        int code = 0;
        Qt::KeyboardModifiers modifiers;
        QString text;
        // Held as the first character of a new barcode, which replaces the last.
        bool startsScan = false;

        // A character of a barcode, as a scanner or a person types it. Space
        // is left to the button, which it presses.
        bool printable() const;
        // Enter, the keypad's Enter or Tab: the end of a scan.
        bool endsScan() const;
        bool isDigit() const { return printable() && text.at(0).isDigit(); }
    };

    enum class KeyAction {
        Deliver,         // to the control it was typed into
        Hold,            // kept; the replay gives it back in order
        AnswerBox,       // the box's OK
        DismissBox,      // the box's Esc
        CopyBox,         // the box's title and text to the clipboard
        CloseBoxForScan, // closes the box; the key is held, the next scan's first
        Drop,
    };
    enum class KeyEvent { Press, Release, ShortcutOverride };

    enum class BoxDecision { Show, PassOver, None };
    enum class CloseAction { CloseWindow, DismissBox };
    enum class PressAction { Deliver, Drop, Click };

    enum class LogAction {
        Deliver,   // as typed
        StartScan, // the digits typed so far are a scan (takeLogRun); the key then goes to the barcode field
    };

    Phase phase() const { return m_phase; }

    // A key typed into the window (or into its box, which a window system
    // may have given the keyboard after all).
    KeyAction key(KeyEvent event, const Key& key);

    // Operations nest: one a replayed key starts runs inside the replay.
    // False when none may start, as the window closes.
    bool operationBegins();
    void operationEnds();

    // Asked once what was typed before the box has been taken (key) and
    // before it shows.
    BoxDecision boxOpening(BoxKind kind);
    // The box is on the screen: keys from now on answer it. False when a
    // scan typed while it waited to show closes it at once.
    bool boxVisible();
    // The box that showed is gone; true when a scan's first key closed it,
    // so that what it said belongs in the log area.
    bool boxClosed();

    // A close the window system asked for (Alt+F4, the close button): while
    // a box shows, it closes the box, as it would were the box active.
    CloseAction closeRequested(bool fromWindowSystem);

    // Held keys given back in order; false when there are none or a replay
    // already runs (an operation a replayed key started ends inside it).
    bool replayBegins();
    std::optional<Key> nextHeld();
    void replayEnds();
    bool hasHeldKeys() const { return !m_keys.empty(); }
    bool operating() const { return m_operations > 0; }

    // Confirmar's mouse. A press on it moves the focus first, which runs the
    // lookup; its release may come while the lookup waits, and is dropped
    // there as any click. The press, delivered after the lookup, then clicks
    // at once: a click adds the product its own lookup showed. A lookup
    // that ended in a box clicks nothing.
    void confirmFocused(bool byMousePress);
    // A mouse button on the window; true when it is dropped.
    bool windowMouse(bool release, bool overConfirm);
    PressAction confirmPress();

    // The log area got the focus or a click: what is typed there from now
    // on may be a scan. Anything but digits (or a selection typed over)
    // makes it a note.
    void logEntered();
    void logEdited();
    LogAction logKey(const Key& key);
    QString takeLogRun();
    int logRunLength() const { return int(m_logRun.size()); }

private:
    bool holding() const;
    KeyAction boxKey(KeyEvent event, const Key& key);
    void hold(const Key& key, bool startsScan);
    // The keys typed before the box that ended the scan it was about.
    void dropEndsOfRefusedScan();

    Phase m_phase = Phase::Idle;
    // What the phase goes back to once a box or the replay is over.
    Phase m_beforeBox = Phase::Idle;
    int m_operations = 0;
    bool m_replaying = false;
    std::deque<Key> m_keys;
    BoxKind m_boxKind = BoxKind::Notice;
    size_t m_keysBeforeBox = 0;
    // A failure box shows and a scan typed into it has not ended yet: its
    // Enter is the scan's, not the box's answer.
    bool m_scanIntoBox = false;
    int m_boxesShown = 0;
    int m_boxesAtConfirmFocus = 0;
    bool m_pressFocusedConfirm = false;
    bool m_releasedOverConfirm = false;
    QString m_logRun;
    bool m_logRunMayBeScan = false;
};
