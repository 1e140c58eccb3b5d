/*
 * An application-wide event filter diverts key presses into one queue while a hold is active or a
 * watched box is taking a scan. The window's code calls collectTyped, then watchBox around the
 * box, and drains the queue with takeFirst once the operation is over. m_keysBeforeBox counts the
 * keys at the front of the queue that precede the box.
 */
#include "ui/HeldKeys.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QWidget>

HeldKeys::HeldKeys(QWidget& window, bool (*startsScan)(const QKeyEvent*))
    : QObject(&window), m_window(window), m_startsScan(startsScan)
{
    qApp->installEventFilter(this);
}

void HeldKeys::collectTyped()
{
    // What the window system has taken from the keyboard so far reaches
    // the filter below, which keeps it.
    QGuiApplication::sync();
}

void HeldKeys::watchBox(QDialog* box)
{
    if (box) {
        m_box = box;
        m_boxClosedByScan = false;
        m_keysBeforeBox = m_keys.size();
        return;
    }
    m_box = nullptr;
    const auto endsAScan = [](const Key& key) {
        return !key.printable && (key.key == Qt::Key_Return || key.key == Qt::Key_Enter || key.key == Qt::Key_Tab);
    };
    // With Enter, 7, 8 queued before the box, Enter goes and 7 stops the loop. The count keeps an
    // Enter typed after the box showed.
    while (m_keysBeforeBox > 0 && !m_keys.empty() && endsAScan(m_keys.front())) {
        m_keys.pop_front();
        --m_keysBeforeBox;
    }
    m_keysBeforeBox = 0;
}

HeldKeys::Key HeldKeys::takeFirst()
{
    // The queue must not be empty: callers test empty() first.
    Key key = m_keys.front();
    m_keys.pop_front();
    return key;
}

void HeldKeys::keep(const QKeyEvent* key, bool startsScan)
{
    m_keys.push_back({key->key(), key->modifiers(), key->text(), startsScan, m_startsScan(key)});
}

bool HeldKeys::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    const bool keyEvent = type == QEvent::KeyPress || type == QEvent::KeyRelease || type == QEvent::ShortcutOverride;
    const bool mouseButton = type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease
                             || type == QEvent::MouseButtonDblClick;
    // Qt passes a key through the native window object before the widget; taking it only at
    // widgets avoids queueing it twice.
    if ((!keyEvent && !mouseButton) || !watched->isWidgetType())
        return false;
    const QWidget* window = static_cast<QWidget*>(watched)->window();
    if (m_box && window == m_box) {
        if (!keyEvent)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (type == QEvent::KeyPress && (m_boxClosedByScan || m_startsScan(key))) {
            // The scanner may be halfway through a barcode as the box comes
            // up: its first digits wait before the box, the rest come here,
            // and they are still one scan.
            const bool scanUnderWay = !m_keys.empty() && m_keys.back().printable;
            // If 789 waits and 1 closes the box, 1 continues that scan; after a queued Enter it
            // would start a new one.
            keep(key, !m_boxClosedByScan && !scanUnderWay);
            if (!m_boxClosedByScan) {
                m_boxClosedByScan = true;
                m_box->reject();
            }
            return true;
        }
        return m_boxClosedByScan;
    }
    if (m_holds == 0 || window != &m_window)
        return false;
    // Releases are swallowed unqueued, as the replay sends its own after each press.
    if (type == QEvent::KeyPress)
        keep(static_cast<QKeyEvent*>(event), false);
    return true;
}
