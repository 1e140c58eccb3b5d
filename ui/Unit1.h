#pragma once

#include "shelf/EntryWindow.h"
#include "shelf/ShelfComponents.h"

#include <QWidget>

class ScanKeyboard;
class TsBitBtn;
class TsCalcEdit;
class TsEdit;
class TsLabel;
class TsMemo;

// The title of the program's message boxes.
inline const QString kApplicationTitle = QStringLiteral("Etiquetas de Gôndola");

// The entry window: scan a barcode, see the product, confirm it onto the
// shelf-label list. It owns every control, and its database components
// (IBDatabase1, IBTransaction1, IBDataSet1, IBQuery1 and the dataset's
// fields), which it hands to the lookup and the addition. Its keyboard
// during the scan cycle is ScanKeyboard's.
class TForm1 : public QWidget, public EntryWindow {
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

    // The window's database components.
    ShelfComponents& components() { return m_components; }

    // Opens centred on its screen and wholly on it, smaller than designed
    // where the screen is (down to its controls).
    void placeOnScreen();

    // The handlers; sEdit1's OnExit and sBitBtn1's OnClick run the last two.
    void FormKeyPress(QObject* Sender, QChar& Key);
    void sEdit1Exit(QObject* Sender);
    void sBitBtn1Click(QObject* Sender);

    // EntryWindow
    void showMessage(const QString& text) override;
    void showFailure(const QString& text) override;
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
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void createControls();
    void onFocusChanged(QWidget* old, QWidget* now);
    void runBarcodeExit();

    ShelfComponents m_components;
    QMetaObject::Connection m_focusWatch;
    ScanKeyboard* m_keyboard = nullptr;
    // How many times the barcode field's exit ran.
    int m_barcodeExits = 0;
};

// The one entry window of the program, created at start-up.
extern TForm1* Form1;
