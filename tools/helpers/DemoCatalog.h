#pragma once

#include <QString>
#include <vector>

// A made-up but realistic store catalogue for the demo database.
struct DemoProduct {
    int code;
    QString description;
    QString price;   // decimal text, as written into the SQL
};

struct DemoBarcode {
    QString barcode;
    int code;        // may name a product that does not exist
    QString kind;    // "EAN-13", "EAN-8", "UPC-A"
};

struct DemoCatalog {
    std::vector<DemoProduct> products;
    std::vector<DemoBarcode> barcodes;
};

// The same catalogue every time for the same count.
DemoCatalog makeDemoCatalog(int productCount);

// body followed by its EAN/UPC check digit.
QString withCheckDigit(const QString& body);
