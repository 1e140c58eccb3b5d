#include "ui/Unit1.h"

#include "db/net/WaitPolicy.h"
#include "shelf/ProductLookup.h"
#include "shelf/ShelfAddition.h"
#include "ui/BusyCursor.h"
#include "ui/CloseOnSignal.h"
#include "ui/HeldKeys.h"
#include "ui/TsBitBtn.h"
#include "ui/TsCalcEdit.h"
#include "ui/TsEdit.h"
#include "ui/TsLabel.h"
#include "ui/TsMemo.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFontInfo>
#include <QFontDatabase>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QScopedValueRollback>
#include <QScreen>

#include <algorithm>

TForm1* Form1 = nullptr;

namespace {

// Tahoma 8 pt where it is installed, the system's sans-serif at 8 pt elsewhere.
QFont windowFont()
{
    QFont tahoma(QStringLiteral("Tahoma"));
    tahoma.setPointSize(8);
    if (QFontInfo(tahoma).family().compare(QLatin1String("Tahoma"), Qt::CaseInsensitive) == 0)
        return tahoma;
    QFont system = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    system.setPointSize(8);
    return system;
}

bool isEnter(const QKeyEvent* key) { return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter; }

// A printable character, as a scanner or a person types a barcode. Space
// is left to the button, which it presses.
bool startsNewScan(const QKeyEvent* key)
{
    const QString text = key->text();
    return !text.isEmpty() && text.at(0).isPrint() && text.at(0) != QLatin1Char(' ')
           && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
}

constexpr int kLogHeight = 136;
// Between the controls and the window's right edge, and above the log area.
constexpr int kControlMargin = 6;
// The frame a window manager adds, until the window is shown and its own
// is known: a title bar and a thin border.
constexpr QMargins kUsualFrame(8, 31, 8, 8);

// A box as wide as its title needs in a title bar: the window manager's
// font is often bold and larger than ours, and the bar also holds an icon
// and three buttons. A short message would otherwise cut the title.
int titleBarWidth(const QString& title)
{
    QFont font = QApplication::font();
    font.setBold(true);
    return QFontMetrics(font).horizontalAdvance(title) * 5 / 4 + 160;
}

// Captions size themselves to their text, as they did in Tahoma: in a wider
// font the given size would cut "Código de Barras" short.
void placeCaption(QLabel* label, int left, int top, int width, int height)
{
    const QSize text = label->sizeHint();
    label->setGeometry(left, top, std::max(width, text.width()), std::max(height, text.height()));
}

} // namespace

TForm1::TForm1(QWidget* parent)
    : QWidget(parent), m_heldKeys(new HeldKeys(*this, startsNewScan))
{
    createControls();
    m_focusWatch = connect(qApp, &QApplication::focusChanged, this, &TForm1::onFocusChanged);
    sEdit1->OnExit = [this](QObject* Sender) { sEdit1Exit(Sender); };
    sBitBtn1->OnClick = [this](QObject* Sender) { sBitBtn1Click(Sender); };
}

// The controls go with the window (Qt parents); the database components
// (the ShelfComponents base) close their connection on the way out. The focus moves
// while the controls go, which must not start a lookup.
TForm1::~TForm1() { disconnect(m_focusWatch); }

void TForm1::createControls()
{
    setWindowTitle(QStringLiteral("Form1"));
    setFont(windowFont());
    QPalette background = palette();
    background.setColor(QPalette::Window, background.color(QPalette::Button));
    setPalette(background);
    setAutoFillBackground(true);

    sLabel1 = new TsLabel(QStringLiteral("Código de Barras"), this);
    sEdit1 = new TsEdit(this);
    sEdit2 = new TsEdit(this);
    sLabel2 = new TsLabel(QStringLiteral("Código Interno"), this);
    sLabel3 = new TsLabel(QStringLiteral("Preço"), this);
    sEdit3 = new TsEdit(this);
    sCalcEdit1 = new TsCalcEdit(this);
    sBitBtn1 = new TsBitBtn(this);
    sMemo1 = new TsMemo(this);

    placeCaption(sLabel1, 40, 40, 82, 13);
    sEdit1->setGeometry(48, 59, 121, 21);
    sEdit2->setGeometry(175, 59, 344, 21);
    placeCaption(sLabel2, 175, 86, 72, 13);
    placeCaption(sLabel3, 319, 86, 27, 13);
    sEdit3->setGeometry(175, 99, 121, 21);
    sCalcEdit1->setGeometry(320, 99, 121, 21);
    sBitBtn1->setGeometry(110, 136, 75, 25);
    resize(683, 303);
    // Never smaller than its controls: the log area, kept to the bottom
    // edge, would cover the barcode field and Confirmar.
    QRect controls;
    for (const QWidget* control : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (control != sMemo1)
            controls |= control->geometry();
    setMinimumSize(controls.right() + 1 + kControlMargin, controls.bottom() + 1 + kControlMargin + kLogHeight);

    sBitBtn1->setText(QStringLiteral("Confirmar"));
    sEdit2->setReadOnly(true);
    sEdit3->setReadOnly(true);
    sCalcEdit1->setReadOnly(true);

    // Tab stops: barcode, Confirmar, log. The read-only fields take the
    // focus only when clicked.
    sEdit1->setFocusPolicy(Qt::StrongFocus);
    sBitBtn1->setFocusPolicy(Qt::StrongFocus);
    sMemo1->setFocusPolicy(Qt::StrongFocus);
    sEdit2->setFocusPolicy(Qt::ClickFocus);
    sEdit3->setFocusPolicy(Qt::ClickFocus);
    sCalcEdit1->editor()->setFocusPolicy(Qt::ClickFocus);
    sCalcEdit1->setFocusPolicy(Qt::ClickFocus);
    setTabOrder(sEdit1, sBitBtn1);
    setTabOrder(sBitBtn1, sEdit2);
    setTabOrder(sEdit2, sEdit3);
    setTabOrder(sEdit3, sMemo1);
    setTabOrder(sMemo1, sCalcEdit1->editor());

    // A screen reader names each field by its caption.
    sLabel1->setBuddy(sEdit1);
    sLabel2->setBuddy(sEdit3);
    sLabel3->setBuddy(sCalcEdit1->editor());
    sEdit1->setAccessibleName(sLabel1->text());
    sEdit3->setAccessibleName(sLabel2->text());
    sCalcEdit1->editor()->setAccessibleName(sLabel3->text());
    sEdit2->setAccessibleName(QStringLiteral("Descrição do produto"));
    sMemo1->setAccessibleName(QStringLiteral("Itens adicionados"));

    // Key preview: the window sees every typed character first.
    for (QWidget* control : {static_cast<QWidget*>(this), static_cast<QWidget*>(sEdit1), static_cast<QWidget*>(sBitBtn1),
                             static_cast<QWidget*>(sEdit2), static_cast<QWidget*>(sEdit3),
                             static_cast<QWidget*>(sMemo1), static_cast<QWidget*>(sCalcEdit1->editor())})
        control->installEventFilter(this);

    sEdit1->setFocus();
}

void TForm1::placeOnScreen()
{
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const QMargins frame = isVisible() ? QMargins(geometry().left() - frameGeometry().left(),
                                                  geometry().top() - frameGeometry().top(),
                                                  frameGeometry().right() - geometry().right(),
                                                  frameGeometry().bottom() - geometry().bottom())
                                       : kUsualFrame;
    // At a large scale the designed size may not fit: the window gives way,
    // down to its controls.
    resize(size().boundedTo(area.size().shrunkBy(frame)).expandedTo(minimumSize()));
    QRect outer(QPoint(), size().grownBy(frame));
    outer.moveCenter(area.center());
    // What still does not fit keeps its top left, title and first field, on the screen.
    if (outer.right() > area.right())
        outer.moveRight(area.right());
    if (outer.bottom() > area.bottom())
        outer.moveBottom(area.bottom());
    if (outer.left() < area.left())
        outer.moveLeft(area.left());
    if (outer.top() < area.top())
        outer.moveTop(area.top());
    move(outer.topLeft());
}

void TForm1::closeEvent(QCloseEvent* event)
{
    // Closed while an operation waits (on the keyring, the window manager,
    // or, once its call returns, the server): the wait ends as at the
    // session's end, and no box of it opens over a window being closed.
    if (m_operations > 0)
        endSession();
    QWidget::closeEvent(event);
}

void TForm1::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The log area keeps to the bottom edge over the full width.
    sMemo1->setGeometry(0, height() - kLogHeight, width(), kLogHeight);
}

bool TForm1::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == sBitBtn1 && (event->type() == QEvent::FocusIn || event->type() == QEvent::MouseButtonPress))
        return filterConfirmMouse(event);
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    // The focused button takes Enter as a press before any character exists.
    if (watched == sBitBtn1 && isEnter(key))
        return false;
    if (watched != sEdit1 && watched != sMemo1 && startsNewScan(key)) {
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
    FormKeyPress(watched, typed);
    return typed.isNull();
}

bool TForm1::filterConfirmMouse(QEvent* event)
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

void TForm1::startScan(const QString& text)
{
    sEdit1->setFocus(Qt::OtherFocusReason);
    sEdit1->clear();
    QChar typed = text.at(0);
    FormKeyPress(sEdit1, typed);
    if (!typed.isNull())
        sEdit1->insert(QString(typed));
}

void TForm1::FormKeyPress(QObject* /*Sender*/, QChar& Key)
{
    if (Key == QChar(u'\r')) {
        Key = QChar();
        focusNextChild();
    }
}

void TForm1::onFocusChanged(QWidget* old, QWidget* now)
{
    // Only a move to another control of this window: not another program
    // taking the focus, nor a message box of our own opening.
    if (old == sEdit1 && now && now->window() == this && sEdit1->OnExit)
        sEdit1->OnExit(sEdit1);
}

void TForm1::sEdit1Exit(QObject* /*Sender*/) { runOperation(lookupProduct); }

void TForm1::sBitBtn1Click(QObject* /*Sender*/) { runOperation(addToShelfList); }

void TForm1::runOperation(void (*operation)(EntryWindow&, ShelfComponents&))
{
    if (sessionEnding())
        return;
    {
        QScopedValueRollback<int> running(m_operations, m_operations + 1);
        KeyHold hold(*m_heldKeys);
        BusyCursor busy;
        operation(*this, *this);
    }
    takeKeyboardBack();
    replayHeldKeys();
}

void TForm1::replayHeldKeys()
{
    // An operation that a replayed key starts ends here too: the keys after
    // it, and those typed while it waited, go on from the loop below.
    if (m_replaying || m_heldKeys->empty())
        return;
    QScopedValueRollback<bool> replaying(m_replaying, true);
    while (!m_heldKeys->empty() && !sessionEnding()) {
        // The keyring's dialog may have had the keyboard: until the window
        // has it back, the focus moves of the keys below would start no
        // lookup, and the next scans would run together.
        waitUntilActive();
        const HeldKeys::Key held = m_heldKeys->takeFirst();
        if (held.startsScan) {
            startScan(held.text);
            continue;
        }
        QWidget* target = QApplication::focusWidget();
        if (!target || target->window() != this)
            target = sEdit1;
        QKeyEvent press(QEvent::KeyPress, held.key, held.modifiers, held.text);
        QApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, held.key, held.modifiers, held.text);
        QApplication::sendEvent(QApplication::focusWidget() ? QApplication::focusWidget() : target, &release);
    }
}

void TForm1::waitUntilActive()
{
    // The window manager gives the window back the keyboard a moment after
    // it is asked to; until then a focus change would start no lookup. Keys
    // typed meanwhile are held behind the ones about to go.
    KeyHold hold(*m_heldKeys);
    QElapsedTimer waited;
    waited.start();
    while (isVisible() && !isActiveWindow() && waited.elapsed() < kWindowActivationMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

void TForm1::takeKeyboardBack()
{
    // The desktop's keyring dialog may have taken the keyboard during the
    // operation; the next scan must come here, not into that dialog.
    if (isVisible() && !isActiveWindow())
        activateWindow();
}

void TForm1::showMessage(const QString& text)
{
    // Keys typed before the box shows belong to the window, never to the
    // box. A close asked for while the server was waited on is taken here
    // too, before a box that would refuse it.
    m_heldKeys->collectTyped();
    // The program is ending: nobody is left to answer a box.
    if (sessionEnding())
        return;
    if (m_heldKeys->passOverBox()) {
        logBoxScannedPast(text);
        return;
    }
    QMessageBox box(QMessageBox::NoIcon, kApplicationTitle, text, QMessageBox::Ok, this);
    // The box leaves the keyboard with the window: a window system that
    // hands it to a box and back drops the keys a scanner types meanwhile.
    // HeldKeys gives it the window's keys instead and keeps the window's
    // controls from them and from the mouse until it is answered, as a
    // modal box would.
    box.setWindowModality(Qt::NonModal);
    box.setAttribute(Qt::WA_ShowWithoutActivating);
    box.setWindowFlag(Qt::WindowDoesNotAcceptFocus);
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(titleBarWidth(kApplicationTitle), 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, grid->columnCount());
    ++m_boxesShown;
    m_heldKeys->watchBox(&box);
    QApplication::setOverrideCursor(Qt::ArrowCursor);
    QEventLoop answered;
    connect(&box, &QDialog::finished, &answered, &QEventLoop::quit);
    box.show();
    answered.exec();
    QApplication::restoreOverrideCursor();
    m_heldKeys->watchBox(nullptr);
    if (m_heldKeys->boxClosedByScan())
        logBoxScannedPast(text);
    // A window system that gave the box the keyboard all the same must
    // give it back, or the next scan would type into a window whose focus
    // changes start no lookup.
    activateWindow();
    if (m_operations == 0)
        replayHeldKeys();
}

void TForm1::logBoxScannedPast(const QString& text)
{
    // The clerk, scanning on, may never have seen it: what it said stays.
    appendLog(QStringLiteral("%1: %2").arg(text.simplified(), barcodeText()));
}

QString TForm1::barcodeText() const { return sEdit1->text(); }
void TForm1::setBarcodeText(const QString& text) { sEdit1->setText(text); }
QString TForm1::descriptionText() const { return sEdit2->text(); }
// Read-only fields show their text from its start: a long description's
// first words say what the product is.
void TForm1::setDescriptionText(const QString& text)
{
    sEdit2->setText(text);
    sEdit2->setCursorPosition(0);
}
QString TForm1::codeText() const { return sEdit3->text(); }
void TForm1::setCodeText(const QString& text)
{
    sEdit3->setText(text);
    sEdit3->setCursorPosition(0);
}
double TForm1::priceValue() const { return sCalcEdit1->Value(); }
void TForm1::setPriceValue(double value) { sCalcEdit1->setValue(value); }
QString TForm1::priceText() const { return sCalcEdit1->Text(); }

void TForm1::focusBarcode()
{
    sEdit1->setFocus(Qt::OtherFocusReason);
    // As the field selects its text when entered, the next scan replaces
    // the last barcode instead of being appended to it.
    sEdit1->selectAll();
}

void TForm1::appendLog(const QString& line) { sMemo1->appendPlainText(line); }
