#include "ui/ScanKeyboard.h"

#include "base/ProgramEnd.h"
#include "shelf/EntryWindow.h"
#include "ui/BusyCursor.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QEventLoop>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {

// A box as wide as its title needs in a title bar: the window manager's
// font is often bold and larger than ours, and the bar also holds an icon
// and three buttons. A short message would otherwise cut the title.
int titleBarWidth(const QString& title)
{
    QFont font = QApplication::font();
    font.setBold(true);
    return QFontMetrics(font).horizontalAdvance(title) * 5 / 4 + 160;
}

ScanKeys::Key keyOf(const QKeyEvent* event) { return {event->key(), event->modifiers(), event->text(), false}; }

ScanKeys::KeyEvent kindOf(const QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
        return ScanKeys::KeyEvent::Press;
    case QEvent::ShortcutOverride:
        return ScanKeys::KeyEvent::ShortcutOverride;
    default:
        return ScanKeys::KeyEvent::Release;
    }
}

bool isEnter(const QKeyEvent* key) { return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter; }

// Until it ends, however it ends.
class Operation {
public:
    explicit Operation(ScanKeys& model) : m_model(model), m_began(model.operationBegins()) {}
    ~Operation()
    {
        if (m_began)
            m_model.operationEnds();
    }
    Operation(const Operation&) = delete;
    Operation& operator=(const Operation&) = delete;
    bool began() const { return m_began; }

private:
    ScanKeys& m_model;
    bool m_began;
};

} // namespace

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
        Operation running(m_model);
        if (!running.began())
            return;
        BusyCursor busy;
        operation();
    }
    takeKeyboardBack();
    replayHeldKeys();
}

bool ScanKeyboard::closeRequested(bool fromWindowSystem)
{
    if (fromWindowSystem && m_boxClosedByAltF4.isValid() && m_boxClosedByAltF4.elapsed() < 1000) {
        m_boxClosedByAltF4.invalidate();
        return true;
    }
    if (m_model.closeRequested(fromWindowSystem) == ScanKeys::CloseAction::DismissBox) {
        if (m_box)
            m_box->reject();
        return true;
    }
    // Closed while an operation waits (on the keyring, the window manager,
    // or, once its call returns, the server): the wait ends as at the
    // session's end, and no box of it opens over a window being closed.
    if (operating())
        ProgramEnd::program().request();
    if (m_box)
        m_box->reject();
    return false;
}

bool ScanKeyboard::ending() const
{
    return m_model.phase() == ScanKeys::Phase::Ending || ProgramEnd::program().requested();
}

void ScanKeyboard::showMessage(const QString& title, const QString& text, ScanKeys::BoxKind kind)
{
    // Keys typed before the box shows belong to the window, never to the
    // box. A close asked for while the server was waited on is taken here
    // too, before a box that would refuse it.
    collectTyped();
    // The program is ending: nobody is left to answer a box.
    if (ending())
        return;
    switch (m_model.boxOpening(kind)) {
    case ScanKeys::BoxDecision::None:
        return;
    case ScanKeys::BoxDecision::PassOver:
        logBoxScannedPast(text);
        return;
    case ScanKeys::BoxDecision::Show:
        break;
    }
    // A box over a window that is not on the screen is seen by nobody: it
    // waits for the window, the keys typed meanwhile held before it.
    waitUntilBack();
    if (ending()) {
        m_model.boxClosed();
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
    m_box = &box;
    QApplication::setOverrideCursor(Qt::ArrowCursor);
    QEventLoop answered;
    connect(&box, &QDialog::finished, &answered, &QEventLoop::quit);
    box.show();
    if (!m_model.boxVisible())
        box.reject();
    if (box.isVisible())
        answered.exec();
    QApplication::restoreOverrideCursor();
    m_box = nullptr;
    if (m_model.boxClosed())
        logBoxScannedPast(text);
    // A window system that gave the box the keyboard all the same must
    // give it back, or the next scan would type into another window.
    if (!ending())
        m_controls.window->activateWindow();
    if (!operating())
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
#ifdef Q_OS_WIN
    // Windows' loop needs three steps for that. A wait of no time has the
    // window system queue what it holds for the thread (Wine turns its X
    // events into messages only there, not on a peek). A pass of the loop
    // turns the messages into the program's events, and only the next
    // pass hands them over: without it, the box's own loop would.
    MsgWaitForMultipleObjectsEx(0, nullptr, 0, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
#endif
}

void ScanKeyboard::copyBox() const
{
    // As a Windows message box copies itself: what a support desk asks for.
    const QString rule = QStringLiteral("---------------------------\n");
    QString copied = rule + m_box->windowTitle() + u'\n' + rule + m_box->text() + u'\n' + rule;
    for (const QAbstractButton* button : m_box->buttons())
        copied += button->text().remove(u'&') + QStringLiteral("   ");
    copied += u'\n' + rule;
    QGuiApplication::clipboard()->setText(copied);
}

void ScanKeyboard::replayHeldKeys()
{
    // An operation that a replayed key starts ends inside this loop: the
    // keys after it, and those typed while it waited, go on from here.
    if (!m_model.replayBegins())
        return;
    while (!ending()) {
        waitUntilBack();
        const std::optional<ScanKeys::Key> held = m_model.nextHeld();
        if (!held)
            break;
        if (held->startsScan) {
            startScan(held->text);
            continue;
        }
        // The window's own focus: the window system tells a window that is
        // not active nothing of it.
        QWidget* target = m_controls.window->focusWidget();
        if (!target)
            target = m_controls.barcode;
        QKeyEvent press(QEvent::KeyPress, held->code, held->modifiers, held->text);
        sendOwn(target, press);
        QKeyEvent release(QEvent::KeyRelease, held->code, held->modifiers, held->text);
        sendOwn(m_controls.window->focusWidget() ? m_controls.window->focusWidget() : target, release);
    }
    m_model.replayEnds();
}

void ScanKeyboard::waitUntilBack()
{
    // Minimised or behind another program's window, the window takes
    // nothing, and a box would open where nobody sees it: the keys and the
    // box wait, held, until it is back. A window never shown waits for nothing.
    QWidget* window = m_controls.window;
    const auto back = [&] { return !window->isVisible() || (!window->isMinimized() && window->isActiveWindow()); };
    if (back() || ending())
        return;
    QEventLoop loop;
    QTimer poll;
    connect(&poll, &QTimer::timeout, &loop, [&] {
        if (back() || ending())
            loop.quit();
    });
    poll.start(50);
    loop.exec();
}

void ScanKeyboard::takeKeyboardBack()
{
    // The desktop's keyring dialog may have taken the keyboard during the
    // operation; the next scan must come here, not into that dialog.
    QWidget* window = m_controls.window;
    if (window->isVisible() && !window->isMinimized() && !window->isActiveWindow())
        window->activateWindow();
}

void ScanKeyboard::sendOwn(QWidget* target, QKeyEvent& key)
{
    const QEvent* outer = m_ownEvent;
    m_ownEvent = &key;
    QApplication::sendEvent(target, &key);
    m_ownEvent = outer;
}

void ScanKeyboard::startScan(const QString& text)
{
    QLineEdit* barcode = m_controls.barcode;
    barcode->setFocus(Qt::OtherFocusReason);
    barcode->clear();
    for (QChar typed : text) {
        m_keyPress(barcode, typed);
        if (!typed.isNull())
            barcode->insert(QString(typed));
    }
}

void ScanKeyboard::removeLogRun(const QString& run)
{
    QTextCursor typed(m_controls.log->document());
    typed.setPosition(m_logRunStart);
    typed.setPosition(m_logRunStart + int(run.size()), QTextCursor::KeepAnchor);
    if (typed.selectedText() == run)
        typed.removeSelectedText();
}

bool ScanKeyboard::eventFilter(QObject* watched, QEvent* event)
{
    // Seen for every object of the program, before the object's own
    // filters: first what is held or answers a box, then the window's
    // preview of what its controls are typed.
    if (event != m_ownEvent && holdOrAnswer(watched, event))
        return true;
    // The preview wants only these; every other event of the program goes
    // on at once.
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::FocusIn && type != QEvent::MouseButtonPress)
        return false;
    if (watched == m_controls.log->viewport() && type == QEvent::MouseButtonPress)
        m_model.logEntered();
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
    if (mouseButton)
        return filterMouse(watched, event);
    if (!keyEvent || !watched->isWidgetType())
        return false;
    const QWidget* window = static_cast<QWidget*>(watched)->window();
    // The box's own keys, if a window system gave it the keyboard after
    // all, are the window's.
    if (window != m_controls.window && (!m_box || window != m_box))
        return false;
    const ScanKeys::KeyAction action = m_model.key(kindOf(event), keyOf(static_cast<QKeyEvent*>(event)));
    if (action == ScanKeys::KeyAction::Deliver)
        return false;
    if (action == ScanKeys::KeyAction::DismissBox && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F4)
        m_boxClosedByAltF4.start();
    return answerBox(action);
}

bool ScanKeyboard::answerBox(ScanKeys::KeyAction action)
{
    if (!m_box)
        return true;
    switch (action) {
    case ScanKeys::KeyAction::AnswerBox:
        if (QPushButton* answer = m_box->defaultButton())
            answer->click();
        else
            m_box->accept();
        break;
    case ScanKeys::KeyAction::DismissBox:
    case ScanKeys::KeyAction::CloseBoxForScan:
        m_box->reject();
        break;
    case ScanKeys::KeyAction::CopyBox:
        copyBox();
        break;
    case ScanKeys::KeyAction::Deliver:
    case ScanKeys::KeyAction::Hold:
    case ScanKeys::KeyAction::Drop:
        break;
    }
    return true;
}

bool ScanKeyboard::filterMouse(QObject* watched, QEvent* event)
{
    QWidget* const window = m_controls.window;
    const bool release = event->type() == QEvent::MouseButtonRelease;
    const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
    // Clicks answer the box; the window takes none while the box shows or
    // an operation waits. They are dropped before the window gives them
    // to a control, which would take the focus first and start a lookup.
    if (watched->isWindowType())
        return watched == static_cast<QObject*>(window->windowHandle())
               && m_model.windowMouse(release, m_controls.confirm->geometry().contains(at));
    if (!watched->isWidgetType() || static_cast<QWidget*>(watched)->window() != window)
        return false;
    return m_model.windowMouse(release, watched == m_controls.confirm && m_controls.confirm->rect().contains(at));
}

bool ScanKeyboard::preview(QObject* watched, QEvent* event)
{
    if (watched == m_controls.confirm
        && (event->type() == QEvent::FocusIn || event->type() == QEvent::MouseButtonPress))
        return filterConfirm(event);
    if (watched == m_controls.log && event->type() == QEvent::FocusIn)
        m_model.logEntered();
    if (event->type() != QEvent::KeyPress)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (watched == m_controls.log && previewLog(key))
        return true;
    // The focused button takes Enter as a press before any character exists.
    if (watched == m_controls.confirm && isEnter(key))
        return false;
    if (watched != m_controls.barcode && watched != m_controls.log && keyOf(key).printable()) {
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

bool ScanKeyboard::previewLog(const QKeyEvent* key)
{
    QPlainTextEdit* log = m_controls.log;
    // Typed over a selection, a scan could not be taken back out as it came.
    if (log->textCursor().hasSelection())
        m_model.logEdited();
    if (m_model.logKey(keyOf(key)) == ScanKeys::LogAction::StartScan) {
        // A scan into the log area: it leaves the logged line as it was, is
        // the next barcode, and its Enter does what it does there.
        const QString run = m_model.takeLogRun();
        removeLogRun(run);
        startScan(run);
        QKeyEvent end(QEvent::KeyPress, key->key(), key->modifiers(), key->text());
        sendOwn(m_controls.barcode, end);
        return true;
    }
    if (m_model.logRunLength() == 1 && keyOf(key).isDigit())
        m_logRunStart = log->textCursor().position();
    return false;
}

bool ScanKeyboard::filterConfirm(QEvent* event)
{
    if (event->type() == QEvent::FocusIn) {
        m_model.confirmFocused(static_cast<QFocusEvent*>(event)->reason() == Qt::MouseFocusReason);
        return false;
    }
    switch (m_model.confirmPress()) {
    case ScanKeys::PressAction::Deliver:
        return false;
    case ScanKeys::PressAction::Drop:
        return true;
    case ScanKeys::PressAction::Click:
        // Its release came while its lookup waited; the press comes now.
        static_cast<QAbstractButton*>(m_controls.confirm)->click();
        return true;
    }
    return false;
}
