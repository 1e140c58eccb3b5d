#pragma once

#include "shelf/EntryWindow.h"
#include "shelf/PriceText.h"

#include <QStringList>
#include <functional>

// The entry window without a screen: fields in memory, the price with the
// same rounding as the real field, messages and log lines recorded. For
// whatever drives the lookup and the addition without a person: the load
// stations, the benchmark and the tests.
class HeadlessEntryWindow : public EntryWindow {
public:
    QString barcode, description, code, price = QStringLiteral("0");
    QStringList messages, log;
    // Where the focus is: the operations only ever move it to the barcode.
    bool focusOnBarcode = false;

    // Run as each message comes up, while the operation still waits on it.
    std::function<void()> onMessage;

    void showMessage(const QString& text) override
    {
        messages << text;
        if (onMessage)
            onMessage();
    }
    QString barcodeText() const override { return barcode; }
    void setBarcodeText(const QString& text) override { barcode = text; }
    QString descriptionText() const override { return description; }
    void setDescriptionText(const QString& text) override { description = text; }
    QString codeText() const override { return code; }
    void setCodeText(const QString& text) override { code = text; }
    double priceValue() const override { return parsePrice(price); }
    void setPriceValue(double value) override { price = formatPrice(value); }
    QString priceText() const override { return price; }
    void focusBarcode() override { focusOnBarcode = true; }
    void appendLog(const QString& line) override { log << line; }

    // As the scanner leaves the window: barcode typed, focus on Confirmar.
    void scan(const QString& text)
    {
        barcode = text;
        focusOnBarcode = false;
        messages.clear();
    }
};
