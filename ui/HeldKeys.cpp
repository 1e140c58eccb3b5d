#include "ui/HeldKeys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QWidget>
#include <QWindow>

#include <algorithm>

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

void HeldKeys::watchBox(QMessageBox* box)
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
    while (m_keysBeforeBox > 0 && !m_keys.empty() && endsAScan(m_keys.front())) {
        m_keys.pop_front();
        --m_keysBeforeBox;
    }
    m_keysBeforeBox = 0;
}

bool HeldKeys::passOverBox()
{
    const bool scanWaiting = std::any_of(m_keys.begin(), m_keys.end(), [](const Key& key) { return key.printable; });
    if (!scanWaiting)
        return false;
    m_keysBeforeBox = m_keys.size();
    watchBox(nullptr);
    m_boxClosedByScan = true;
    return true;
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

bool HeldKeys::filterBoxKey(const QKeyEvent* key, bool intoWindow)
{
    if (key->type() == QEvent::KeyPress && (m_boxClosedByScan || m_startsScan(key))) {
        // No scan had begun when the box showed (passOverBox): the first
        // printable key after it starts one.
        keep(key, !m_boxClosedByScan);
        if (!m_boxClosedByScan) {
            m_boxClosedByScan = true;
            m_box->reject();
        }
        return true;
    }
    if (!intoWindow || m_boxClosedByScan || key->type() != QEvent::KeyPress)
        return intoWindow || m_boxClosedByScan;
    // The keys a box answers to, as if it had the keyboard.
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        if (QPushButton* answer = m_box->defaultButton())
            answer->click();
        else
            m_box->accept();
        break;
    case Qt::Key_Escape:
        m_box->reject();
        break;
    default:
        break;
    }
    return true;
}

bool HeldKeys::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    const bool keyEvent = type == QEvent::KeyPress || type == QEvent::KeyRelease || type == QEvent::ShortcutOverride;
    const bool mouseButton = type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease
                             || type == QEvent::MouseButtonDblClick;
    if (!keyEvent && !mouseButton)
        return false;
    // Clicks answer the box; the window takes none while the box shows or
    // an operation waits. They are dropped before the window gives them
    // to a control, which would take the focus first and start a lookup.
    if (watched->isWindowType())
        return mouseButton && watched == m_window.windowHandle() && (m_box || m_holds > 0);
    if (!watched->isWidgetType())
        return false;
    const QWidget* window = static_cast<QWidget*>(watched)->window();
    // A box answered a moment ago may still be watched: what comes after
    // its answer is held as any key during an operation.
    if (m_box && (m_box->isVisible() || m_boxClosedByScan) && (window == m_box || window == &m_window)) {
        if (keyEvent)
            return filterBoxKey(static_cast<QKeyEvent*>(event), window == &m_window);
        return window == &m_window;
    }
    if (m_holds == 0 || window != &m_window)
        return false;
    if (type == QEvent::KeyPress)
        keep(static_cast<QKeyEvent*>(event), false);
    return true;
}
