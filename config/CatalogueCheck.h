#pragma once

#include <QStringList>

#include <functional>

class TIBDatabase;
class TIBTransaction;

// What a clerk could scan: every product with a barcode, read once, in time
// that grows with the catalogue (the barcodes in one pass, each product
// reached through produtos' key). For each: whether the connection
// (WIN1252) can carry its description, and, when product codes are text,
// whether its code is the integer GONDOLAS.GON_PRDCODIGO holds.
struct CatalogueReport {
    QStringList errors;
};

// How far the reading got, for a terminal to show.
using CatalogueProgress = std::function<void(int productsRead, double seconds)>;

// The one statement of the reading (an EXECUTE BLOCK), as the benchmark
// also runs it bare.
QString catalogueProbe(bool textCodes);

// Never throws: a reading that the server stopped (its bound, a failure
// half-way) is an error saying how far it got; one that could not start
// (a table, column or right missing, said elsewhere) says nothing.
// Connection and transaction may be unusable afterwards: call it last.
CatalogueReport checkCatalogue(TIBDatabase& database, TIBTransaction& transaction, bool textCodes,
                               const CatalogueProgress& progress);
