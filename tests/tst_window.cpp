// The entry window with real widgets and real key events.
#include "shelf/PriceText.h"
#include "tests/support/OpenBox.h"
#include "ui/TsBitBtn.h"
#include "ui/TsCalcEdit.h"
#include "ui/TsEdit.h"
#include "ui/TsLabel.h"
#include "ui/TsMemo.h"
#include "ui/Unit1.h"

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

// The window with its handlers counted and its messages recorded instead
// of shown, so no test waits on a modal box.
class CountingForm : public TForm1 {
public:
    // The base constructor has already run, so both controls exist when their handlers are set.
    // The lambdas capture this, so they hold only as long as the form lives.
    CountingForm()
    {
        sEdit1->OnExit = [this](QObject*) { ++exits; };
        sBitBtn1->OnClick = [this](QObject*) { ++clicks; };
    }
    int exits = 0;
    int clicks = 0;
    QStringList messages;
    // Virtual calls end here. A test that wants the real box has to name the base version, as in
    // f.TForm1::showMessage(...).
    void showMessage(const QString& text) override { messages << text; }
    void showFailure(const QString& text) override { showMessage(text); }
};

// Drives the window the way an operator does and reads the result back from focus, text and
// counters. Qt Test calls init before and cleanup after each test function, and for data-driven
// ones around each row, so no test sees text, focus or counts left by another. A function ending
// in _data supplies the rows for the one without the suffix.
class TestWindow : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void geometry_data();
    void geometry();
    void logAreaFollowsTheBottomEdge();
    void scaledWithTheScreen();
    void opensWhollyOnItsScreen();
    void neverSmallerThanItsControls();
    void fieldsShowTheirStart();
    void fieldsAndCaptions();
    void navigation_data();
    void navigation();
    void confirmTakesEnterAndSpace_data();
    void confirmTakesEnterAndSpace();
    void logAreaNeverGetsALineBreak();
    void price_data();
    void price();
    void calculatorButtonIsInert();
    void exitRaisedForEachWayOut_data();
    void exitRaisedForEachWayOut();
    void exitNotRaisedWhenFocusLeavesTheWindow();
    void realMessageBoxHoldsTheWindowUntilAnswered();
    void mouseOnConfirmWhoseLookupOpensABox_data();
    void mouseOnConfirmWhoseLookupOpensABox();
    void resetEntry();

private:
    QWidget* control(const QString& name);
    std::unique_ptr<CountingForm> m_form;
};

void TestWindow::init()
{
    // The default locale belongs to the process and price() changes it, so without this line an
    // en_US row would leak into the next test.
    QLocale::setDefault(QLocale(QStringLiteral("pt_BR")));
    m_form = std::make_unique<CountingForm>();
    m_form->show();
    QApplication::setActiveWindow(m_form.get());
    // QApplication::focusWidget() is null while no window of the program is active, so the focus
    // checks below would fail if a test started earlier.
    QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
    // Focus arrives through events; QTRY_COMPARE keeps the event loop running until the values
    // match or it times out. Tests may therefore assume that they start in sEdit1.
    QTRY_COMPARE(QApplication::focusWidget(), m_form->sEdit1);
}

// Resetting an empty pointer does nothing, so a test may drop the form itself, as
// mouseOnConfirmWhoseLookupOpensABox does.
void TestWindow::cleanup() { m_form.reset(); }

// Turns the names used in data rows into widgets of the current form. The price field has two
// entries: "sCalcEdit1" is the inner editor, which takes focus and keys, and "sCalcEdit1 frame" is
// the outer widget, which has the position in the window. at() throws on an unknown name, so a
// misspelt row fails instead of passing on a null pointer.
QWidget* TestWindow::control(const QString& name)
{
    // The map is rebuilt on each call because init makes a new form, and pointers kept from the
    // previous one would dangle.
    CountingForm& f = *m_form;
    const std::map<QString, QWidget*> controls = {
        {"sEdit1", f.sEdit1}, {"sEdit2", f.sEdit2}, {"sEdit3", f.sEdit3}, {"sBitBtn1", f.sBitBtn1},
        {"sMemo1", f.sMemo1}, {"sLabel1", f.sLabel1}, {"sLabel2", f.sLabel2}, {"sLabel3", f.sLabel3},
        {"sCalcEdit1", f.sCalcEdit1->editor()}, {"sCalcEdit1 frame", f.sCalcEdit1}};
    return controls.at(name);
}

// Rectangles are x, y, width and height in logical pixels relative to the window, so they hold at
// any scale factor.
void TestWindow::geometry_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("rect");
    QTest::newRow("sLabel1") << "sLabel1" << QRect(40, 40, 82, 13);
    QTest::newRow("sEdit1") << "sEdit1" << QRect(48, 59, 121, 21);
    QTest::newRow("sEdit2") << "sEdit2" << QRect(175, 59, 344, 21);
    QTest::newRow("sLabel2") << "sLabel2" << QRect(175, 86, 72, 13);
    QTest::newRow("sLabel3") << "sLabel3" << QRect(319, 86, 27, 13);
    QTest::newRow("sEdit3") << "sEdit3" << QRect(175, 99, 121, 21);
    QTest::newRow("sCalcEdit1") << "sCalcEdit1 frame" << QRect(320, 99, 121, 21);
    QTest::newRow("sBitBtn1") << "sBitBtn1" << QRect(110, 136, 75, 25);
    // Spans the window's width and ends at its bottom edge: 167 + 136 = 303.
    QTest::newRow("sMemo1") << "sMemo1" << QRect(0, 167, 683, 136);
}

void TestWindow::geometry()
{
    QFETCH(QString, name);
    QFETCH(QRect, rect);
    // The rectangles are valid for this window size; checking it first shows a wrong window size
    // as such and not as a misplaced control.
    QCOMPARE(m_form->size(), QSize(683, 303));
    const QRect actual = control(name)->geometry();
    if (!name.startsWith(QLatin1String("sLabel"))) {
        QCOMPARE(actual, rect);
        return;
    }
    // A caption keeps its place and grows to its text in a font wider than Tahoma.
    QCOMPARE(actual.topLeft(), rect.topLeft());
    QVERIFY(actual.width() >= rect.width() && actual.height() >= rect.height());
    // sizeHint is what the text needs in the font really in use, so a caption narrower than that
    // would be cut off.
    QVERIFY(actual.width() >= control(name)->sizeHint().width());
}

void TestWindow::logAreaFollowsTheBottomEdge()
{
    m_form->resize(900, 400);
    // The log area keeps its height of 136 and moves with the bottom edge: 400 - 136 = 264. Its
    // width follows the window, while the barcode field stays where it was.
    QTRY_COMPARE(m_form->sMemo1->geometry(), QRect(0, 264, 900, 136));
    QCOMPARE(m_form->sEdit1->geometry(), QRect(48, 59, 121, 21));
    QCOMPARE(m_form->sMemo1->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QCOMPARE(m_form->sMemo1->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
}

void TestWindow::scaledWithTheScreen()
{
    // Run once as is and once with QT_SCALE_FACTOR=2 (192 dpi).
    const qreal factor = qEnvironmentVariableIsSet("QT_SCALE_FACTOR") ? qEnvironmentVariable("QT_SCALE_FACTOR").toDouble() : 1.0;
    // Qt multiplies the factor from the environment by the screen's own ratio, so this expects a
    // screen whose own ratio is 1.
    QCOMPARE(m_form->devicePixelRatio(), factor);
    // The logical size stays 683×303 and the device pixels grow: at factor 2 the window covers
    // 1366×606 of them.
    QCOMPARE(m_form->size() * m_form->devicePixelRatio(), QSize(683, 303) * factor);
}

void TestWindow::opensWhollyOnItsScreen()
{
    // Run on the plain screen, and on a 1280×800 one at twice the scale,
    // where the designed window is wider than the screen.
    TForm1& f = *m_form;
    f.placeOnScreen();
    const QRect area = f.screen()->availableGeometry();
    // frameGeometry includes the title bar and borders, so the whole window is tested and not just
    // its contents. The wait is there because the window system may report the frame and the move
    // later.
    QTRY_VERIFY2(area.contains(f.frameGeometry()),
                 qPrintable(QStringLiteral("%1,%2 %3x%4 on %5x%6")
                                .arg(f.frameGeometry().x()).arg(f.frameGeometry().y())
                                .arg(f.frameGeometry().width()).arg(f.frameGeometry().height())
                                .arg(area.width()).arg(area.height())));
    // Shrinking to fit the screen must stop at the minimum size, or controls would be cut off.
    QVERIFY(f.width() >= f.minimumWidth() && f.height() >= f.minimumHeight());
    // The designed size is expected where it fits with some room for the frame. A 1280×800 screen
    // at twice the scale offers at most 640×400 logical pixels, less than the 683 needed, so there
    // the window has to be narrower.
    if (area.width() >= 700 && area.height() >= 350)
        QCOMPARE(f.size(), QSize(683, 303));
    QCOMPARE(f.frameGeometry().center().x(), area.center().x());
}

void TestWindow::neverSmallerThanItsControls()
{
    TForm1& f = *m_form;
    // Asks for less than the controls need. Qt holds resize() to the minimum size, so the checks
    // below run on whatever size that leaves.
    f.resize(400, 200);
    // QRect::bottom() is top + height - 1, so a widget touching the lower edge ends at height() -
    // 1.
    QTRY_VERIFY(f.sMemo1->geometry().bottom() == f.height() - 1);
    for (QWidget* control : {static_cast<QWidget*>(f.sEdit1), static_cast<QWidget*>(f.sEdit2),
                             static_cast<QWidget*>(f.sBitBtn1), static_cast<QWidget*>(f.sCalcEdit1)}) {
        // The log area rises with the bottom edge, so too small a minimum height would push it
        // over the controls above it.
        QVERIFY2(f.sMemo1->geometry().top() > control->geometry().bottom(), qPrintable(control->objectName()));
        QVERIFY(f.rect().contains(control->geometry()));
    }
}

void TestWindow::fieldsShowTheirStart()
{
    TForm1& f = *m_form;
    // Both texts are wider than their fields. QLineEdit::setText leaves the cursor at the end and
    // scrolls there, so the form's setters have to bring it back to show the beginning.
    f.setDescriptionText(QStringLiteral("REFRIGERANTE COCA-COLA ORIGINAL GARRAFA PET 2 LITROS PACOTE COM 6 UNIDADES"));
    f.setCodeText(QStringLiteral("123456789012345678901234567890"));
    for (QLineEdit* field : {static_cast<QLineEdit*>(f.sEdit2), static_cast<QLineEdit*>(f.sEdit3)}) {
        QCOMPARE(field->cursorPosition(), 0);
        // Scrolled to its start: the first character is at the left edge.
        const int cursorX = field->inputMethodQuery(Qt::ImCursorRectangle).toRect().left();
        // The limit leaves a few pixels for the frame and inner margin; a field still scrolled to
        // its end would have its cursor near the right edge.
        QVERIFY2(cursorX < 8, qPrintable(QString::number(cursorX)));
    }
}

void TestWindow::fieldsAndCaptions()
{
    CountingForm& f = *m_form;
    QCOMPARE(f.windowTitle(), QStringLiteral("Form1"));
    QCOMPARE(f.sLabel1->text(), QStringLiteral("Código de Barras"));
    QCOMPARE(f.sLabel2->text(), QStringLiteral("Código Interno"));
    QCOMPARE(f.sLabel3->text(), QStringLiteral("Preço"));
    QCOMPARE(f.sBitBtn1->text(), QStringLiteral("Confirmar"));
    QCOMPARE(f.sLabel1->buddy(), f.sEdit1);
    QCOMPARE(f.sLabel2->buddy(), f.sEdit3);
    // The buddy is the inner editor, because that is the widget that can take the focus.
    QCOMPARE(f.sLabel3->buddy(), f.sCalcEdit1->editor());
    // No caption has sEdit2 as its buddy, so a screen reader depends on this name.
    QVERIFY(!f.sEdit2->accessibleName().isEmpty());
    QVERIFY(f.sEdit2->isReadOnly() && f.sEdit3->isReadOnly() && f.sCalcEdit1->ReadOnly());
    QVERIFY(!f.sEdit1->isReadOnly() && !f.sMemo1->isReadOnly());
    QCOMPARE(f.font().pointSize(), 8);
    QVERIFY(f.sEdit1->text().isEmpty() && f.sEdit2->text().isEmpty() && f.sEdit3->text().isEmpty());
    // An unset price shows as "0", not as empty text, unlike the other fields.
    QCOMPARE(f.sCalcEdit1->Text(), QStringLiteral("0"));
    QVERIFY(f.sMemo1->toPlainText().isEmpty());
}

// Tab runs in a ring of three, sEdit1, sBitBtn1, sMemo1 and back to sEdit1, and Shift+Tab runs it
// in reverse. Enter has its own targets: it follows the ring from the barcode and the log, but
// leaves the description and code for the log and the price for the barcode.
void TestWindow::navigation_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("to");
    // Rows are streamed as int because the columns are declared int; Qt Test requires the streamed
    // type to match the column's.
    const int none = Qt::NoModifier;
    QTest::newRow("enter: barcode -> confirm") << "sEdit1" << int(Qt::Key_Return) << none << "sBitBtn1";
    QTest::newRow("keypad enter: barcode -> confirm") << "sEdit1" << int(Qt::Key_Enter) << none << "sBitBtn1";
    QTest::newRow("enter: log -> barcode") << "sMemo1" << int(Qt::Key_Return) << none << "sEdit1";
    QTest::newRow("enter: description -> log") << "sEdit2" << int(Qt::Key_Return) << none << "sMemo1";
    QTest::newRow("enter: code -> log") << "sEdit3" << int(Qt::Key_Return) << none << "sMemo1";
    QTest::newRow("enter: price -> barcode") << "sCalcEdit1" << int(Qt::Key_Return) << none << "sEdit1";
    QTest::newRow("tab: barcode -> confirm") << "sEdit1" << int(Qt::Key_Tab) << none << "sBitBtn1";
    QTest::newRow("tab: confirm -> log") << "sBitBtn1" << int(Qt::Key_Tab) << none << "sMemo1";
    QTest::newRow("tab: log -> barcode") << "sMemo1" << int(Qt::Key_Tab) << none << "sEdit1";
    // Qt reports Shift+Tab as Key_Backtab with Shift held, so the row sends that and not Key_Tab.
    QTest::newRow("shift+tab: barcode -> log") << "sEdit1" << int(Qt::Key_Backtab) << int(Qt::ShiftModifier) << "sMemo1";
    QTest::newRow("shift+tab: log -> confirm") << "sMemo1" << int(Qt::Key_Backtab) << int(Qt::ShiftModifier) << "sBitBtn1";
    QTest::newRow("shift+tab: confirm -> barcode") << "sBitBtn1" << int(Qt::Key_Backtab) << int(Qt::ShiftModifier) << "sEdit1";
}

void TestWindow::navigation()
{
    QFETCH(QString, from);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, to);
    // Read-only fields are reached by a click only.
    if (from.startsWith(QLatin1String("sEdit2")) || from.startsWith(QLatin1String("sEdit3")) || from == QLatin1String("sCalcEdit1"))
        QTest::mouseClick(control(from), Qt::LeftButton);
    else
        control(from)->setFocus(Qt::OtherFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), control(from));
    // Sent to the widget that has the focus, as a real key would be, so for the price it goes to
    // the inner editor.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QTRY_COMPARE(QApplication::focusWidget(), control(to));
    // Enter that moves the focus onto Confirmar must not press it with the same stroke.
    QCOMPARE(m_form->clicks, 0);
}

void TestWindow::confirmTakesEnterAndSpace_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("enter") << int(Qt::Key_Return);
    QTest::newRow("keypad enter") << int(Qt::Key_Enter);
    QTest::newRow("space") << int(Qt::Key_Space);
}

void TestWindow::confirmTakesEnterAndSpace()
{
    QFETCH(int, key);
    m_form->sBitBtn1->setFocus(Qt::OtherFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), m_form->sBitBtn1);
    QTest::keyClick(m_form->sBitBtn1, Qt::Key(key));
    // keyClick sends both press and release, so this also catches a button that reacts once to
    // each and counts two.
    QCOMPARE(m_form->clicks, 1);
    // Pressing the button is not a move to the next field.
    QCOMPARE(QApplication::focusWidget(), m_form->sBitBtn1);
}

void TestWindow::logAreaNeverGetsALineBreak()
{
    m_form->sMemo1->setFocus(Qt::OtherFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), m_form->sMemo1);
    QTest::keyClicks(m_form->sMemo1, QStringLiteral("nota"));
    // A text edit may treat plain, Shift and Ctrl Enter differently, so each is tried.
    for (auto modifier : {Qt::NoModifier, Qt::ShiftModifier, Qt::ControlModifier}) {
        // The Enter of the previous pass moved the focus to sEdit1, so it has to be brought back
        // each time.
        m_form->sMemo1->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(m_form->sMemo1, Qt::Key_Return, modifier);
    }
    QCOMPARE(m_form->sMemo1->toPlainText(), QStringLiteral("nota"));
    // The last pass used Ctrl, so this shows that Enter with a modifier leaves the log as well.
    QCOMPARE(QApplication::focusWidget(), m_form->sEdit1);
}

void TestWindow::price_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    // What priceValue() returns after the text has been rounded, which can differ from the value
    // put in: 3.999 shows as "4" and reads back as 4.0.
    QTest::addColumn<double>("readBack");
    QTest::newRow("three decimals round up") << "pt_BR" << 3.999 << "4" << 4.0;
    QTest::newRow("comma decimal") << "pt_BR" << 12.5 << "12,5" << 12.5;
    QTest::newRow("point decimal") << "en_US" << 12.5 << "12.5" << 12.5;
    QTest::newRow("no grouping") << "pt_BR" << 1234.5 << "1234,5" << 1234.5;
    QTest::newRow("no grouping en") << "en_US" << 1234567.25 << "1234567.25" << 1234567.25;
    QTest::newRow("zero") << "pt_BR" << 0.0 << "0" << 0.0;
    // Rounding gives a negative zero here; the text must not become "-0".
    QTest::newRow("rounds to zero") << "pt_BR" << -0.001 << "0" << 0.0;
    QTest::newRow("trailing zero dropped") << "pt_BR" << 2.10 << "2,1" << 2.1;
    QTest::newRow("two decimals") << "pt_BR" << 15.99 << "15,99" << 15.99;
    // Half a cent goes up by the decimal value, not by the binary double
    // (2.675 is stored as 2.67499999…).
    QTest::newRow("half cent up") << "pt_BR" << 2.675 << "2,68" << 2.68;
    QTest::newRow("half cent, 1.005") << "pt_BR" << 1.005 << "1,01" << 1.01;
    // 0.125 is exact in binary, so this row tells half-up from half-to-even, which would give
    // 0,12.
    QTest::newRow("half cent, 0.125") << "pt_BR" << 0.125 << "0,13" << 0.13;
    QTest::newRow("half cent, smallest") << "pt_BR" << 0.005 << "0,01" << 0.01;
    // Rounding in two steps would go wrong here: 0.0049 to 0.005, and then to 0.01.
    QTest::newRow("under half a cent") << "pt_BR" << 0.0049 << "0" << 0.0;
    // The carry runs through both decimals into the integer part, 9.995 to 10.00, and then the
    // zeros and the comma are dropped.
    QTest::newRow("half cent carries") << "pt_BR" << 9.995 << "10" << 10.0;
    // A negative half cent goes away from zero, mirroring the positive row.
    QTest::newRow("half cent, negative") << "pt_BR" << -2.675 << "-2,68" << -2.68;
    QTest::newRow("half cent en") << "en_US" << 1234.565 << "1234.57" << 1234.57;
    // Fifteen significant digits, about as many as a double holds reliably, so the half cent is
    // still recognisable.
    QTest::newRow("large") << "pt_BR" << 123456789012.345 << "123456789012,35" << 123456789012.35;
}

void TestWindow::price()
{
    QFETCH(QString, locale);
    QFETCH(double, value);
    QFETCH(QString, text);
    QFETCH(double, readBack);
    // The form was built under pt_BR in init, so the en_US rows pass only if the locale is looked
    // up when the price is written and read, not once at construction.
    QLocale::setDefault(QLocale(locale));
    m_form->setPriceValue(value);
    QCOMPARE(m_form->priceText(), text);
    QCOMPARE(m_form->priceValue(), readBack);
    // The free function and the field must give the same text, so either can be used for showing a
    // price.
    QCOMPARE(formatPrice(value), text);
    // Text with a group separator is none the field wrote: it reads as no price.
    const QString grouped = QLocale(locale).toString(1234.5, 'f', 1);
    // The text is "1.234,5" in pt_BR and "1,234.5" in en_US. Reading it as 0 avoids taking the
    // group separator for a decimal one and getting a price near 1.23.
    QCOMPARE(parsePrice(grouped), 0.0);
}

void TestWindow::calculatorButtonIsInert()
{
    m_form->setPriceValue(9.9);
    QTest::mouseClick(m_form->sCalcEdit1->calculatorButton(), Qt::LeftButton);
    // Typing goes straight to the inner editor, so its read-only state is tested along with the
    // button.
    QTest::keyClicks(m_form->sCalcEdit1->editor(), QStringLiteral("123"));
    QCOMPARE(m_form->priceText(), QStringLiteral("9,9"));
    QVERIFY(!openBox());
}

void TestWindow::exitRaisedForEachWayOut_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("enter") << "enter";
    QTest::newRow("tab") << "tab";
    QTest::newRow("shift+tab") << "backtab";
    QTest::newRow("click on confirm") << "click confirm";
    // This click goes to the memo's viewport, the child widget on which a scroll area receives its
    // mouse events.
    QTest::newRow("click on log") << "click log";
}

void TestWindow::exitRaisedForEachWayOut()
{
    QFETCH(QString, how);
    CountingForm& f = *m_form;
    QTest::keyClicks(f.sEdit1, QStringLiteral("7891000100103"));
    // Typing a whole barcode raises nothing; the handler waits for the field to be left.
    QCOMPARE(f.exits, 0);
    if (how == QLatin1String("enter"))
        QTest::keyClick(f.sEdit1, Qt::Key_Return);
    else if (how == QLatin1String("tab"))
        QTest::keyClick(f.sEdit1, Qt::Key_Tab);
    else if (how == QLatin1String("backtab"))
        QTest::keyClick(f.sEdit1, Qt::Key_Backtab, Qt::ShiftModifier);
    else if (how == QLatin1String("click confirm"))
        QTest::mouseClick(f.sBitBtn1, Qt::LeftButton);
    else
        QTest::mouseClick(f.sMemo1->viewport(), Qt::LeftButton);
    QTRY_COMPARE(f.exits, 1);
    QVERIFY(QApplication::focusWidget() != f.sEdit1);
    // A click on Confirmar does two things, leaving the field and pressing the button. The other
    // ways out must leave without a press, including Enter and Tab, which land on the button.
    QCOMPARE(f.clicks, how == QLatin1String("click confirm") ? 1 : 0);

    // Coming back and leaving again repeats it.
    f.focusBarcode();
    QTest::keyClick(f.sEdit1, Qt::Key_Return);
    QTRY_COMPARE(f.exits, 2);
}

// Switching to another window and back takes the focus from sEdit1 and returns it, but the
// operator has not left the field. A handler tied to every focus loss would count one exit here.
void TestWindow::exitNotRaisedWhenFocusLeavesTheWindow()
{
    CountingForm& f = *m_form;
    // On the stack, so the window and the edit it owns are gone when the test ends, even when a
    // check returns early.
    QWidget other;
    QLineEdit* otherEdit = new QLineEdit(&other);
    other.show();
    QApplication::setActiveWindow(&other);
    otherEdit->setFocus();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    QTRY_COMPARE(QApplication::focusWidget(), otherEdit);
    QApplication::setActiveWindow(&f);
    QVERIFY(QTest::qWaitForWindowActive(&f));
    QTRY_COMPARE(QApplication::focusWidget(), f.sEdit1);
    QCOMPARE(f.exits, 0);
}

void TestWindow::realMessageBoxHoldsTheWindowUntilAnswered()
{
    CountingForm& f = *m_form;
    QString title;
    QString text;
    QList<QAbstractButton*> buttons;
    bool keyboardStayed = false;
    // Starts at -1 so that a box that was never probed cannot pass for one during which no click
    // got through.
    int clicksWhileShown = -1;
    int width = 0;
    QMessageBox::StandardButtons standard;
    // Answers the box once it shows; a box that never closes fails the test
    // instead of hanging it.
    QTimer answer;
    // showMessage does not return until the box is answered, so everything that needs the box open
    // has to run from this timer, inside the box's own event loop.
    QObject::connect(&answer, &QTimer::timeout, [&] {
        QMessageBox* box = openBox();
        if (!box)
            return;
        // Stopped before the probing starts, so a later tick cannot enter this code again while
        // the simulated input is handled.
        answer.stop();
        // Taken while the box exists and checked after showMessage returns. Of the buttons only
        // the number is used later, since the pointers need not outlive the box.
        title = box->windowTitle();
        text = box->text();
        buttons = box->buttons();
        width = box->width();
        standard = box->standardButtons();
        // The keyboard stays with the window, whose controls take neither
        // keys nor clicks while the box is up: Tab moves nothing, Confirmar
        // does not click, and Enter answers the box.
        QTest::keyClick(f.sEdit1, Qt::Key_Tab);
        // Through the window, as the window system's clicks come.
        QTest::mouseClick(f.windowHandle(), Qt::LeftButton, {}, f.sBitBtn1->geometry().center());
        // Asks the form for its own focus child, which is a different question from which widget
        // of the application has the focus.
        keyboardStayed = f.focusWidget() == f.sEdit1;
        clicksWhileShown = f.clicks;
        QTest::keyClick(f.sEdit1, Qt::Key_Return);
    });
    answer.start(20);
    QTimer giveUp;
    giveUp.setSingleShot(true);
    QObject::connect(&giveUp, &QTimer::timeout, [] {
        if (QWidget* box = openBox())
            box->close();
    });
    giveUp.start(20000);
    // The qualified call skips the override in CountingForm that would just record the text. Both
    // timers must be running by now, because this line blocks.
    f.TForm1::showMessage(QStringLiteral("Produto não encontrado"));
    QCOMPARE(title, kApplicationTitle);
    QCOMPARE(text, QStringLiteral("Produto não encontrado"));
    QCOMPARE(buttons.size(), 1);
    QCOMPARE(standard, QMessageBox::StandardButtons(QMessageBox::Ok));
    QVERIFY(keyboardStayed);
    QCOMPARE(clicksWhileShown, 0);
    QVERIFY(!openBox());
    // Room for the whole title beside a title bar's icon and buttons.
    QFont titleFont = QApplication::font();
    titleFont.setBold(true);
    QVERIFY2(width >= QFontMetrics(titleFont).horizontalAdvance(title) + 150, qPrintable(QString::number(width)));
    // The barcode field kept the focus throughout, with or without a
    // window manager: no exit.
    QTRY_COMPARE(QApplication::activeWindow(), &f);
    QTRY_COMPARE(QApplication::focusWidget(), f.sEdit1);
    QCOMPARE(f.exits, 0);
}

// The lookup that the focus change runs shows a real box, as "Produto não
// encontrado" does; Confirmar's clicks are counted.
class BoxOnExitForm : public TForm1 {
public:
    // showMessage is not overridden here, so a real box opens. It does so inside the focus change,
    // which for a mouse press on sBitBtn1 means while that press is still being handled.
    BoxOnExitForm()
    {
        sEdit1->OnExit = [this](QObject*) {
            if (boxOnExit)
                showMessage(QStringLiteral("Produto não encontrado"));
        };
        sBitBtn1->OnClick = [this](QObject*) { ++clicks; };
    }
    // Read at each exit, so a test can switch the box off on a form that is already open.
    bool boxOnExit = true;
    int clicks = 0;
};

void TestWindow::mouseOnConfirmWhoseLookupOpensABox_data()
{
    QTest::addColumn<bool>("boxOnExit");
    QTest::addColumn<int>("clicks");
    QTest::newRow("lookup opens a box: no click, not left down") << true << 0;
    QTest::newRow("lookup quiet: one click looks up and adds") << false << 1;
}

void TestWindow::mouseOnConfirmWhoseLookupOpensABox()
{
    QFETCH(bool, boxOnExit);
    QFETCH(int, clicks);
    // Drops the form from init so that just one entry window competes for activation and focus.
    m_form.reset();
    BoxOnExitForm f;
    f.boxOnExit = boxOnExit;
    f.show();
    QApplication::setActiveWindow(&f);
    QVERIFY(QTest::qWaitForWindowActive(&f));
    QTRY_COMPARE(QApplication::focusWidget(), f.sEdit1);
    int boxes = 0;
    QTimer closer;
    connect(&closer, &QTimer::timeout, [&] {
        if (auto* box = openBox()) {
            ++boxes;
            // The operator lets go of the mouse button while the box is up.
            QTest::mouseRelease(f.sBitBtn1, Qt::LeftButton);
            // Closing the box ends its event loop and lets the blocked mousePress below return.
            box->button(QMessageBox::Ok)->click();
        }
    });
    closer.start(20);
    // With a box this returns only after the timer has released the mouse and pressed OK, so the
    // release is sent from there. Without one, the press returns at once and the release follows
    // below.
    QTest::mousePress(f.sBitBtn1, Qt::LeftButton);
    if (!boxOnExit)
        QTest::mouseRelease(f.sBitBtn1, Qt::LeftButton);
    QCOMPARE(boxes, boxOnExit ? 1 : 0);
    QCOMPARE(f.clicks, clicks);
    // A button that got its press but missed the release would stay down.
    QVERIFY(!f.sBitBtn1->isDown());
    // The next click on Confirmar is an ordinary one.
    f.boxOnExit = false;
    QTest::mouseClick(f.sBitBtn1, Qt::LeftButton);
    // One more than before, so 1 after the box case and 2 after the quiet one: the interrupted
    // press neither swallows this click nor adds to it.
    QCOMPARE(f.clicks, clicks + 1);
    QVERIFY(!f.sBitBtn1->isDown());
}

void TestWindow::resetEntry()
{
    CountingForm& f = *m_form;
    f.setBarcodeText(QStringLiteral("7891000100103"));
    f.setCodeText(QStringLiteral("101"));
    f.setDescriptionText(QStringLiteral("Pão Francês kg"));
    f.setPriceValue(15.9);
    // Moves the focus away from the barcode first; otherwise its return after resetEntry would
    // prove nothing.
    f.sMemo1->setFocus(Qt::OtherFocusReason);
    f.resetEntry();
    QCOMPARE(f.codeText(), QString());
    QCOMPARE(f.descriptionText(), QString());
    QCOMPARE(f.priceText(), QStringLiteral("0"));
    QTRY_COMPARE(QApplication::focusWidget(), f.sEdit1);
    // The last barcode stays, selected, so the next scan replaces it.
    QCOMPARE(f.barcodeText(), QStringLiteral("7891000100103"));
    // Typing replaces a selection. Had the old barcode stayed unselected, the new digits would be
    // added to it, giving "789100010010378910005" with the cursor at its end.
    QTest::keyClicks(f.sEdit1, QStringLiteral("78910005"));
    QCOMPARE(f.barcodeText(), QStringLiteral("78910005"));
}

// Creates the QApplication that widgets, focus and fonts need. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestWindow)
#include "tst_window.moc"
