#pragma once

#include "shelf/EntryWindow.h"

#include <QStringList>

// The entry window the deployment check times a lookup through: a barcode
// that no product has, fields that keep nothing, and the messages the
// lookup raises, kept for the report.
class LookupProbeWindow : public EntryWindow {
public:
    QStringList messages;

    void showMessage(const QString& text) override { messages << text; }
    QString barcodeText() const override { return QStringLiteral("0000000000000"); }
    void setBarcodeText(const QString&) override {}
    QString descriptionText() const override { return {}; }
    void setDescriptionText(const QString&) override {}
    QString codeText() const override { return {}; }
    void setCodeText(const QString&) override {}
    double priceValue() const override { return 0; }
    void setPriceValue(double) override {}
    QString priceText() const override { return QStringLiteral("0"); }
    void focusBarcode() override {}
    void appendLog(const QString&) override {}
};
