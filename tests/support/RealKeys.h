#pragma once

// Real key events for the real window under X: xdotool through the X
// server, as a keyboard-wedge scanner or a clerk types, and a watch on the
// message boxes the window opens meanwhile. For the suites that
// tools/xvfb-run-here runs with a window manager, on Linux or under Wine.
#include "tests/support/LinuxShell.h"
#include "tests/support/OpenBox.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QtTest>

namespace RealKeys {

// xdotool's steps, each "key ...", "type ..." or "click X Y", run one after
// the other by a shell of their own: the window's thread may be waiting on
// the server meanwhile, and what they type waits in the X server's queue.
inline void typeLater(const QStringList& steps)
{
    QStringList commands;
    for (const QString& step : steps)
        commands << QStringLiteral("xdotool ") + step;
    LinuxShell::start(commands.join(QStringLiteral(" && ")));
}

inline void type(const QStringList& steps)
{
    for (const QString& step : steps)
        LinuxShell::run(QStringLiteral("xdotool ") + step);
}

// The X window of a top-level widget, for xdotool and wmctrl: under Wine,
// found by its title.
inline QString xWindowOf(const QWidget* window)
{
#ifdef Q_OS_WIN
    return LinuxShell::run(QStringLiteral("xdotool search --name '^%1$' | head -n 1").arg(window->windowTitle()))
        .trimmed();
#else
    return QString::number(window->winId());
#endif
}

inline QString scan(const QString& barcode) { return QStringLiteral("type --delay 15 ") + barcode; }
inline const QString kEnter = QStringLiteral("key Return");

inline QString clickOn(const QWidget* widget)
{
    const QPoint at = widget->mapToGlobal(widget->rect().center());
    return QStringLiteral("mousemove %1 %2 click 1").arg(at.x()).arg(at.y());
}


// A box runs a loop of its own, inside the test's wait: this records each
// box as it shows (one a scan closes a moment later too) and, once a box
// has stayed open for answerAfterMs, types the answer (itself a real key)
// into it. Past a dozen boxes, or once one was left open, it closes each
// at once: a window that keeps opening boxes fails the test instead of
// holding it.
class BoxWatch : public QObject {
    static constexpr int kStuckMs = 20000;
    static constexpr int kMostBoxes = 12;

public:
    explicit BoxWatch(QStringList answer = {}, int answerAfterMs = 300) : m_answer(std::move(answer))
    {
        qApp->installEventFilter(this);
        QObject::connect(&m_timer, &QTimer::timeout, [this, answerAfterMs] {
            QMessageBox* box = openBox();
            if (!box || box != m_box)
                return;
            if (!m_answered && !m_answer.isEmpty() && m_since.elapsed() >= answerAfterMs) {
                m_answered = true;
                typeLater(m_answer);
            }
            // A box that nothing closed would hold the test's wait for ever.
            if (m_since.elapsed() >= kStuckMs) {
                texts << QStringLiteral("(left open)");
                box->reject();
            }
        });
        m_timer.start(20);
    }
    QStringList texts;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* box = event->type() == QEvent::Show ? qobject_cast<QMessageBox*>(watched) : nullptr;
        // The same box shown again, as a window manager does on restoring
        // the window it belongs to, is not another box.
        if (!box || box == m_box)
            return false;
        m_box = box;
        m_answered = false;
        m_since.start();
        texts << box->text();
        if (texts.size() > kMostBoxes || texts.contains(QStringLiteral("(left open)")))
            QTimer::singleShot(0, box, &QDialog::reject);
        return false;
    }

private:
    QStringList m_answer;
    QTimer m_timer;
    QPointer<QMessageBox> m_box;
    QElapsedTimer m_since;
    bool m_answered = false;
};

} // namespace RealKeys
