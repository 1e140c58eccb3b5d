#pragma once

#include "shelf/EntryWindow.h"
#include "shelf/ShelfComponents.h"

#include <QWidget>

class HeldKeys;
class TsBitBtn;
class TsCalcEdit;
class TsEdit;
class TsLabel;
class TsMemo;

// The title of the program's message boxes.
inline const QString kApplicationTitle = QStringLiteral("Etiquetas de Gôndola");

// The entry window: scan a barcode, see the product, confirm it onto the
// shelf-label list. It owns every control, and is the owner of its database
// components (IBDatabase1, IBTransaction1, IBDataSet1, IBQuery1 and the
// dataset's fields), which it hands to the lookup and the addition.
class TForm1 : public QWidget, public EntryWindow, public ShelfComponents {
    Q_OBJECT
public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    TsEdit* sEdit1;
    TsLabel* sLabel1;
    TsBitBtn* sBitBtn1;
    TsEdit* sEdit2;
    TsEdit* sEdit3;
    TsMemo* sMemo1;
    TsLabel* sLabel2;
    TsCalcEdit* sCalcEdit1;
    TsLabel* sLabel3;

    // Opens centred on its screen and wholly on it, smaller than designed
    // where the screen is (down to its controls).
    void placeOnScreen();

    // The handlers; sEdit1's OnExit and sBitBtn1's OnClick run the last two.
    void FormKeyPress(QObject* Sender, QChar& Key);
    void sEdit1Exit(QObject* Sender);
    void sBitBtn1Click(QObject* Sender);

    // EntryWindow
    void showMessage(const QString& text) override;
    QString barcodeText() const override;
    void setBarcodeText(const QString& text) override;
    QString descriptionText() const override;
    void setDescriptionText(const QString& text) override;
    QString codeText() const override;
    void setCodeText(const QString& text) override;
    double priceValue() const override;
    void setPriceValue(double value) override;
    QString priceText() const override;
    void focusBarcode() override;
    void appendLog(const QString& line) override;


protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void createControls();
    // Runs the lookup or the addition with the keys typed meanwhile held,
    // then gives them to the window in the order they came.
    void runOperation(void (*operation)(EntryWindow&, ShelfComponents&));
    void replayHeldKeys();
    void waitUntilActive();
    // A printable character typed anywhere but the barcode field and the
    // log area: the first of a new barcode, which replaces the last one.
    void startScan(const QString& text);
    void onFocusChanged(QWidget* old, QWidget* now);
    void takeKeyboardBack();
    bool filterConfirmMouse(QEvent* event);
    // A box the clerk scanned past, shown or not: its text in the log area.
    void logBoxScannedPast(const QString& text);

    QMetaObject::Connection m_focusWatch;
    HeldKeys* m_heldKeys;
    int m_operations = 0;
    bool m_replaying = false;
    int m_boxesShown = 0;
    int m_boxesAtFocus = 0;
    bool m_pressMovedFocus = false;
};

// The one entry window of the program, created at start-up.
extern TForm1* Form1;
