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

HeldKeys::Key HeldKeys::takeFirst()
{
    Key key = m_keys.front();
    m_keys.pop_front();
    return key;
}

void HeldKeys::keep(const QKeyEvent* key, bool startsScan)
{
    m_keys.push_back({key->key(), key->modifiers(), key->text(), startsScan});
}

bool HeldKeys::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    const bool keyEvent = type == QEvent::KeyPress || type == QEvent::KeyRelease || type == QEvent::ShortcutOverride;
    const bool mouseButton = type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease
                             || type == QEvent::MouseButtonDblClick;
    if ((!keyEvent && !mouseButton) || !watched->isWidgetType())
        return false;
    const QWidget* window = static_cast<QWidget*>(watched)->window();
    if (m_box && window == m_box) {
        if (!keyEvent)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (type == QEvent::KeyPress && (m_boxClosedByScan || m_startsScan(key))) {
            keep(key, !m_boxClosedByScan);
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
    if (type == QEvent::KeyPress)
        keep(static_cast<QKeyEvent*>(event), false);
    return true;
}
