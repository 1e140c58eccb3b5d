#include "ui/ScanKeyboard.h"

#include "db/net/WaitPolicy.h"
#include "shelf/EntryWindow.h"
#include "ui/BusyCursor.h"
#include "ui/CloseOnSignal.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace {

bool isEnter(const QKeyEvent* key) { return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter; }

// A printable character, as a scanner or a person types a barcode. Space
// is left to the button, which it presses.
bool startsNewScan(const QKeyEvent* key)
{
    const QString text = key->text();
    return !text.isEmpty() && text.at(0).isPrint() && text.at(0) != QLatin1Char(' ')
           && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
}

// A box as wide as its title needs in a title bar: the window manager's
// font is often bold and larger than ours, and the bar also holds an icon
// and three buttons. A short message would otherwise cut the title.
int titleBarWidth(const QString& title)
{
    QFont font = QApplication::font();
    font.setBold(true);
    return QFontMetrics(font).horizontalAdvance(title) * 5 / 4 + 160;
}

} // namespace

class ScanKeyboard::Hold {
public:
    explicit Hold(ScanKeyboard& keyboard) : m_keyboard(keyboard) { ++m_keyboard.m_holds; }
    ~Hold() { --m_keyboard.m_holds; }
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

private:
    ScanKeyboard& m_keyboard;
};

ScanKeyboard::ScanKeyboard(EntryWindow& entry, const Controls& controls, std::function<void(QObject*, QChar&)> keyPress)
    : QObject(controls.window), m_entry(entry), m_controls(controls), m_keyPress(std::move(keyPress))
{
    qApp->installEventFilter(this);
}

void ScanKeyboard::runOperation(const std::function<void()>& operation)
{
    if (ending())
        return;
    {
        QScopedValueRollback<int> running(m_operations, m_operations + 1);
        Hold hold(*this);
        BusyCursor busy;
        operation();
    }
    takeKeyboardBack();
    replayHeldKeys();
}

void ScanKeyboard::windowClosing()
{
    m_windowClosing = true;
    // Closed while an operation waits (on the keyring, the window manager,
    // or, once its call returns, the server): the wait ends as at the
    // session's end, and no box of it opens over a window being closed.
    if (operating())
        endSession();
}

bool ScanKeyboard::ending() const { return m_windowClosing || sessionEnding(); }

void ScanKeyboard::showMessage(const QString& title, const QString& text)
{
    // Keys typed before the box shows belong to the window, never to the
    // box. A close asked for while the server was waited on is taken here
    // too, before a box that would refuse it.
    collectTyped();
    // The program is ending: nobody is left to answer a box.
    if (ending())
        return;
    if (passOverBox()) {
        logBoxScannedPast(text);
        return;
    }
    QMessageBox box(QMessageBox::NoIcon, title, text, QMessageBox::Ok, m_controls.window);
    // The box leaves the keyboard with the window: a window system that
    // hands it to a box and back drops the keys a scanner types meanwhile.
    // The window's keys answer it instead, and its controls get none of
    // them and no click until it is answered, as with a modal box.
    box.setWindowModality(Qt::NonModal);
    box.setAttribute(Qt::WA_ShowWithoutActivating);
    box.setWindowFlag(Qt::WindowDoesNotAcceptFocus);
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(titleBarWidth(title), 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, grid->columnCount());
    ++m_boxesShown;
    watchBox(&box);
    QApplication::setOverrideCursor(Qt::ArrowCursor);
    QEventLoop answered;
    connect(&box, &QDialog::finished, &answered, &QEventLoop::quit);
    box.show();
    answered.exec();
    QApplication::restoreOverrideCursor();
    watchBox(nullptr);
    if (m_boxClosedByScan)
        logBoxScannedPast(text);
    // A window system that gave the box the keyboard all the same must
    // give it back, or the next scan would type into a window whose focus
    // changes start no lookup.
    m_controls.window->activateWindow();
    if (m_operations == 0)
        replayHeldKeys();
}

void ScanKeyboard::logBoxScannedPast(const QString& text)
{
    // The clerk, scanning on, may never have seen it: what it said stays.
    m_entry.appendLog(QStringLiteral("%1: %2").arg(text.simplified(), m_entry.barcodeText()));
}

void ScanKeyboard::collectTyped()
{
    // What the window system has taken from the keyboard so far reaches
    // the filter below, which keeps it.
    QGuiApplication::sync();
}

void ScanKeyboard::watchBox(QMessageBox* box)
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

bool ScanKeyboard::passOverBox()
{
    const bool scanWaiting = std::any_of(m_keys.begin(), m_keys.end(), [](const Key& key) { return key.printable; });
    if (!scanWaiting)
        return false;
    m_keysBeforeBox = m_keys.size();
    watchBox(nullptr);
    m_boxClosedByScan = true;
    return true;
}

void ScanKeyboard::replayHeldKeys()
{
    // An operation that a replayed key starts ends here too: the keys after
    // it, and those typed while it waited, go on from the loop below.
    if (m_replaying || m_keys.empty())
        return;
    QScopedValueRollback<bool> replaying(m_replaying, true);
    while (!m_keys.empty() && !ending()) {
        // The keyring's dialog may have had the keyboard: until the window
        // has it back, the focus moves of the keys below would start no
        // lookup, and the next scans would run together.
        waitUntilActive();
        const Key held = m_keys.front();
        m_keys.pop_front();
        if (held.startsScan) {
            startScan(held.text);
            continue;
        }
        QWidget* target = QApplication::focusWidget();
        if (!target || target->window() != m_controls.window)
            target = m_controls.barcode;
        QKeyEvent press(QEvent::KeyPress, held.key, held.modifiers, held.text);
        QApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, held.key, held.modifiers, held.text);
        QApplication::sendEvent(QApplication::focusWidget() ? QApplication::focusWidget() : target, &release);
    }
}

void ScanKeyboard::waitUntilActive()
{
    // The window manager gives the window back the keyboard a moment after
    // it is asked to; until then a focus change would start no lookup. Keys
    // typed meanwhile are held behind the ones about to go.
    Hold hold(*this);
    QElapsedTimer waited;
    waited.start();
    QWidget* window = m_controls.window;
    while (window->isVisible() && !window->isActiveWindow() && waited.elapsed() < kWindowActivationMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

void ScanKeyboard::takeKeyboardBack()
{
    // The desktop's keyring dialog may have taken the keyboard during the
    // operation; the next scan must come here, not into that dialog.
    QWidget* window = m_controls.window;
    if (window->isVisible() && !window->isActiveWindow())
        window->activateWindow();
}

void ScanKeyboard::startScan(const QString& text)
{
    QLineEdit* barcode = m_controls.barcode;
    barcode->setFocus(Qt::OtherFocusReason);
    barcode->clear();
    QChar typed = text.at(0);
    m_keyPress(barcode, typed);
    if (!typed.isNull())
        barcode->insert(QString(typed));
}

void ScanKeyboard::keep(const QKeyEvent* key, bool startsScan)
{
    m_keys.push_back({key->key(), key->modifiers(), key->text(), startsScan, startsNewScan(key)});
}

bool ScanKeyboard::filterBoxKey(const QKeyEvent* key, bool intoWindow)
{
    if (key->type() == QEvent::KeyPress && (m_boxClosedByScan || startsNewScan(key))) {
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

bool ScanKeyboard::eventFilter(QObject* watched, QEvent* event)
{
    // Seen for every object of the program, before the object's own
    // filters: first what is held or answers a box, then the window's
    // preview of what its controls are typed.
    if (holdOrAnswer(watched, event))
        return true;
    // The preview wants only these; every other event of the program goes
    // on at once.
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::FocusIn && type != QEvent::MouseButtonPress)
        return false;
    if (!watched->isWidgetType() || !m_controls.previewed.contains(static_cast<QWidget*>(watched)))
        return false;
    return preview(watched, event);
}

bool ScanKeyboard::holdOrAnswer(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    const bool keyEvent = type == QEvent::KeyPress || type == QEvent::KeyRelease || type == QEvent::ShortcutOverride;
    const bool mouseButton = type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease
                             || type == QEvent::MouseButtonDblClick;
    if (!keyEvent && !mouseButton)
        return false;
    QWidget* const ownWindow = m_controls.window;
    // Clicks answer the box; the window takes none while the box shows or
    // an operation waits. They are dropped before the window gives them
    // to a control, which would take the focus first and start a lookup.
    if (watched->isWindowType())
        return mouseButton && watched == ownWindow->windowHandle() && (m_box || m_holds > 0);
    if (!watched->isWidgetType())
        return false;
    const QWidget* window = static_cast<QWidget*>(watched)->window();
    // A box answered a moment ago may still be watched: what comes after
    // its answer is held as any key during an operation.
    if (m_box && (m_box->isVisible() || m_boxClosedByScan) && (window == m_box || window == ownWindow)) {
        if (keyEvent)
            return filterBoxKey(static_cast<QKeyEvent*>(event), window == ownWindow);
        return window == ownWindow;
    }
    if (m_holds == 0 || window != ownWindow)
        return false;
    if (type == QEvent::KeyPress)
        keep(static_cast<QKeyEvent*>(event), false);
    return true;
}

bool ScanKeyboard::preview(QObject* watched, QEvent* event)
{
    if (watched == m_controls.confirm
        && (event->type() == QEvent::FocusIn || event->type() == QEvent::MouseButtonPress))
        return filterConfirmMouse(event);
    if (event->type() != QEvent::KeyPress)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    // The focused button takes Enter as a press before any character exists.
    if (watched == m_controls.confirm && isEnter(key))
        return false;
    if (watched != m_controls.barcode && watched != m_controls.log && startsNewScan(key)) {
        // Characters typed on Confirmar are the next scan, which the button
        // would drop, and whose Enter would confirm the product shown; in a
        // read-only field they would vanish, and its Enter would go on with
        // the last barcode. They go to the barcode field instead.
        startScan(key->text());
        return true;
    }
    if (key->text().isEmpty() && !isEnter(key))
        return false;
    QChar typed = isEnter(key) ? QChar(u'\r') : key->text().at(0);
    m_keyPress(watched, typed);
    return typed.isNull();
}

bool ScanKeyboard::filterConfirmMouse(QEvent* event)
{
    // A press on Confirmar moves the focus there first, which runs the
    // lookup; if that opened a box, the operator released the button on the
    // box. The press that arrives now would leave Confirmar drawn down, and
    // click it at the next release anywhere over it.
    if (event->type() == QEvent::FocusIn) {
        m_pressMovedFocus = static_cast<QFocusEvent*>(event)->reason() == Qt::MouseFocusReason;
        m_boxesAtFocus = m_boxesShown;
        return false;
    }
    const bool stale = m_pressMovedFocus && m_boxesShown != m_boxesAtFocus;
    m_pressMovedFocus = false;
    return stale;
}
