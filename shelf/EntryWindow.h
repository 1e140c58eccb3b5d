#pragma once

#include <QString>

// What the lookup and the addition do to the entry window: its fields, the
// log area, the focus and messages to the operator.
class EntryWindow {
public:
    virtual ~EntryWindow() = default;

    // A modal box with an OK button; returns once the operator dismissed it.
    // A notice reports and changes nothing: a clerk already scanning the
    // next product may pass it over (its text then goes to the log area).
    virtual void showMessage(const QString& text) = 0;
    // That an operation failed: it is always shown and answered, whatever
    // the clerk typed meanwhile.
    virtual void showFailure(const QString& text) { showMessage(text); }

    virtual QString barcodeText() const = 0;
    virtual void setBarcodeText(const QString& text) = 0;
    virtual QString descriptionText() const = 0;
    virtual void setDescriptionText(const QString& text) = 0;
    virtual QString codeText() const = 0;
    virtual void setCodeText(const QString& text) = 0;

    // The price as shown: set rounds it to two decimals, read parses the
    // text back (see PriceText.h).
    virtual double priceValue() const = 0;
    virtual void setPriceValue(double value) = 0;
    virtual QString priceText() const = 0;

    virtual void focusBarcode() = 0;
    virtual void appendLog(const QString& line) = 0;

    // Empties code and description, sets the price to 0 and puts the focus
    // on the barcode field, ready for the next scan.
    void resetEntry()
    {
        setCodeText(QString());
        setDescriptionText(QString());
        setPriceValue(0);
        focusBarcode();
    }
};
