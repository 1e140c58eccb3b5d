#pragma once

#include "ui/ScanKeys.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class EntryWindow;
class QEvent;
class QKeyEvent;
class QLineEdit;
class QMessageBox;
class QPlainTextEdit;
class QWidget;

// The entry window's keyboard during the scan cycle: ScanKeys' model (see
// its header) applied to the real window through an application-wide
// event filter.
//
// The window's boxes never take the keyboard from it (a window system that
// hands the keyboard to a box and back drops what a scanner types
// meanwhile): the window's keys answer them, and its controls take no key
// or click until they are answered. Held keys go back to the window once it
// is back on the screen with the keyboard (after a minimise, or another
// program's window), to the control that has the window's own focus, so a
// scan's lookup never waits on a focus change the window system would only
// report to an active window.
class ScanKeyboard : public QObject {
public:
    struct Controls {
        QWidget* window;
        QLineEdit* barcode;
        QWidget* confirm;
        QPlainTextEdit* log;
        // Whose typed characters the window sees first (its key preview).
        QList<QWidget*> previewed;
    };

    // keyPress: the window's own handler of a typed character, which sees
    // each one first and takes it by setting it null.
    ScanKeyboard(EntryWindow& entry, const Controls& controls, std::function<void(QObject*, QChar&)> keyPress);

    // Runs operation with the keys typed meanwhile held, then gives them to
    // the window in the order they came. Nothing runs while the program ends.
    void runOperation(const std::function<void()>& operation);
    bool operating() const { return m_model.operating(); }
    // A request to close the window; true when it closed the box that shows
    // instead, and the window stays. Otherwise no box opens and no held scan
    // runs from now on, and the program's waits end (ProgramEnd) while an
    // operation runs.
    bool closeRequested(bool fromWindowSystem);
    // Shows text in a box titled title, and returns once it is answered,
    // closed by the next scan or passed over (a notice only).
    void showMessage(const QString& title, const QString& text, ScanKeys::BoxKind kind);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // A key held, or typed into a box or into the window while it shows, or
    // a mouse button dropped meanwhile; true when the event goes no further.
    bool holdOrAnswer(QObject* watched, QEvent* event);
    bool answerBox(ScanKeys::KeyAction action);
    bool filterMouse(QObject* watched, QEvent* event);
    // The window's key preview, the log area's and Confirmar's mouse.
    bool preview(QObject* watched, QEvent* event);
    // True when the key was a scan's end, and taken.
    bool previewLog(const QKeyEvent* key);
    bool filterConfirm(QEvent* event);

    // Takes what has been typed so far from the window system's queue.
    void collectTyped();
    void copyBox() const;
    void logBoxScannedPast(const QString& text);
    bool ending() const;
    void replayHeldKeys();
    // Until the window is on the screen with the keyboard again.
    void waitUntilBack();
    void takeKeyboardBack();
    // Sends a key of our own to target, past the holding above.
    void sendOwn(QWidget* target, QKeyEvent& key);
    // The first characters of a new barcode, which replace the last one.
    void startScan(const QString& text);
    // Takes the scan typed into the log area back out of it.
    void removeLogRun(const QString& run);

    ScanKeys m_model;
    EntryWindow& m_entry;
    Controls m_controls;
    std::function<void(QObject*, QChar&)> m_keyPress;
    QPointer<QMessageBox> m_box;
    const QEvent* m_ownEvent = nullptr;
    // Where the digits typed into the log area begin.
    int m_logRunStart = 0;
    // Alt+F4 closed a box: the window system's close request that may follow
    // belongs to it too.
    QElapsedTimer m_boxClosedByAltF4;
};
