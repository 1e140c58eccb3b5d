#include "ui/Unit1.h"

#include "shelf/ProductLookup.h"
#include "shelf/ShelfAddition.h"
#include "ui/ScanKeyboard.h"
#include "ui/TsBitBtn.h"
#include "ui/TsCalcEdit.h"
#include "ui/TsEdit.h"
#include "ui/TsLabel.h"
#include "ui/TsMemo.h"

#include <QApplication>
#include <QFontInfo>
#include <QFontDatabase>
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

constexpr int kLogHeight = 136;
// Between the controls and the window's right edge, and above the log area.
constexpr int kControlMargin = 6;
// The frame a window manager adds, until the window is shown and its own
// is known: a title bar and a thin border.
constexpr QMargins kUsualFrame(8, 31, 8, 8);

// Captions size themselves to their text, as they did in Tahoma: in a wider
// font the given size would cut "Código de Barras" short.
void placeCaption(QLabel* label, int left, int top, int width, int height)
{
    const QSize text = label->sizeHint();
    label->setGeometry(left, top, std::max(width, text.width()), std::max(height, text.height()));
}

} // namespace

TForm1::TForm1(QWidget* parent) : QWidget(parent)
{
    createControls();
    m_focusWatch = connect(qApp, &QApplication::focusChanged, this, &TForm1::onFocusChanged);
    sEdit1->OnExit = [this](QObject* Sender) { sEdit1Exit(Sender); };
    sBitBtn1->OnClick = [this](QObject* Sender) { sBitBtn1Click(Sender); };
}

// The controls go with the window (Qt parents); the database components
// close their connection on the way out. The focus moves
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
    const ScanKeyboard::Controls keys{
        this, sEdit1, sBitBtn1, sMemo1, {this, sEdit1, sBitBtn1, sEdit2, sEdit3, sMemo1, sCalcEdit1->editor()}};
    m_keyboard = new ScanKeyboard(*this, keys, [this](QObject* Sender, QChar& Key) { FormKeyPress(Sender, Key); });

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
    // Alt+F4 or the close button while a box shows closes the box, as it
    // would were the box the active window.
    if (m_keyboard->closeRequested(event->spontaneous())) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

void TForm1::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The log area keeps to the bottom edge over the full width.
    sMemo1->setGeometry(0, height() - kLogHeight, width(), kLogHeight);
}

void TForm1::FormKeyPress(QObject* /*Sender*/, QChar& Key)
{
    if (Key == QChar(u'\r')) {
        Key = QChar();
        const QWidget* from = focusWidget();
        const int exits = m_barcodeExits;
        focusNextChild();
        // A window that is not active moves its focus without a word from
        // the window system: a held scan's Enter must look it up all the same.
        if (from == sEdit1 && focusWidget() != sEdit1 && exits == m_barcodeExits)
            runBarcodeExit();
    }
}

void TForm1::runBarcodeExit()
{
    ++m_barcodeExits;
    if (sEdit1->OnExit)
        sEdit1->OnExit(sEdit1);
}

void TForm1::onFocusChanged(QWidget* old, QWidget* now)
{
    // Only a move to another control of this window: not another program
    // taking the focus, nor a message box of our own opening.
    if (old == sEdit1 && now && now->window() == this)
        runBarcodeExit();
}

void TForm1::sEdit1Exit(QObject* /*Sender*/)
{
    m_keyboard->runOperation([this] { lookupProduct(*this, m_components); });
}

void TForm1::sBitBtn1Click(QObject* /*Sender*/)
{
    m_keyboard->runOperation([this] { addToShelfList(*this, m_components); });
}

void TForm1::showMessage(const QString& text)
{
    m_keyboard->showMessage(kApplicationTitle, text, ScanKeys::BoxKind::Notice);
}

void TForm1::showFailure(const QString& text)
{
    m_keyboard->showMessage(kApplicationTitle, text, ScanKeys::BoxKind::Failure);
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
