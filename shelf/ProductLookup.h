#pragma once

#include <QStringList>

class EntryWindow;
struct ShelfComponents;

// Looks the barcode field's text up in barras and produtos and shows the
// product's code, description and sale price, or says it was not found.
void lookupProduct(EntryWindow& window, ShelfComponents& c);

// The lookup's statement, line by line, with its parameter :barra.
QStringList lookupStatement();
