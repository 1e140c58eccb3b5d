// gondola-demo-sql: the demo retail database as SQL for isql, or, with
// --examples, a few of its barcodes to try.
#include "retail/GondolasTable.h"
#include "tools/helpers/DemoCatalog.h"

#include <QCoreApplication>
#include <QTextStream>

#include <map>

namespace {

// Takes the text by value because replace edits it in place. Doubling each quote keeps it inside
// the SQL literal: D'Ouro becomes 'D''Ouro'.
QString quoted(QString text) { return QLatin1Char('\'') + text.replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\''); }

// Writes the schema with its own COMMIT before any row, so the inserts find their tables already
// committed.
void printSql(const DemoCatalog& catalog, QTextStream& out)
{
    // Four decimals let PRD_VENDA hold 3.999 unrounded. No foreign key ties barras to produtos,
    // which is what lets the barcode without a product be inserted.
    out << "CREATE TABLE produtos (PRD_CODIGO INTEGER NOT NULL PRIMARY KEY, PRD_DESCRICAO VARCHAR(60), "
           "PRD_VENDA NUMERIC(18,4));\n"
           "CREATE TABLE barras (brr_barra VARCHAR(20) NOT NULL, PRD_CODIGO INTEGER NOT NULL);\n"
           "CREATE INDEX IX_BARRAS_BARRA ON barras (brr_barra);\n"
        << kCreateGondolasTable
        << ";\n"
           // Its index keeps the existence check fast, and two stations
           // confirming the same product end in one row.
           "ALTER TABLE GONDOLAS ADD CONSTRAINT UQ_GONDOLAS_PRODUTO UNIQUE (GON_PRDCODIGO);\n"
           "COMMIT;\n";
    // The price goes out unquoted, so it must be a plain number with a decimal point.
    for (const DemoProduct& p : catalog.products)
        out << "INSERT INTO produtos VALUES (" << p.code << ", " << quoted(p.description) << ", " << p.price << ");\n";
    for (const DemoBarcode& b : catalog.barcodes)
        out << "INSERT INTO barras VALUES (" << quoted(b.barcode) << ", " << b.code << ");\n";
    out << "COMMIT;\n";
}

void printExamples(const DemoCatalog& catalog, QTextStream& out)
{
    // Holds pointers into catalog.products, valid because the catalogue is const and outlives this
    // call.
    std::map<int, const DemoProduct*> byCode;
    for (const DemoProduct& p : catalog.products)
        byCode[p.code] = &p;
    const auto line = [&](const QString& what, const DemoBarcode& b) {
        const auto found = byCode.find(b.code);
        out << "  " << what.leftJustified(28) << b.barcode << "  "
            << (found == byCode.end() ? QStringLiteral("(produto ausente)") : found->second->description) << '\n';
    };
    std::map<QString, bool> shown;
    std::map<int, int> perProduct;
    for (const DemoBarcode& b : catalog.barcodes)
        ++perProduct[b.code];
    // The first barcode belongs to the first product, since the generator adds each product's main
    // barcode right after the product.
    line(QStringLiteral("preço com 3 casas (3,999)"), catalog.barcodes[0]);
    // Has no break, so a second barcode of the zero-price product is listed too.
    for (const DemoBarcode& b : catalog.barcodes) {
        if (b.code == catalog.products[1].code)
            line(QStringLiteral("preço zerado"), b);
    }
    for (const DemoBarcode& b : catalog.barcodes) {
        // Skips the two special products, the barcode without a product, and kinds already listed.
        // A kind not seen yet reads as false from the map.
        if (b.code <= catalog.products[1].code || byCode.count(b.code) == 0 || shown[b.kind])
            continue;
        shown[b.kind] = true;
        line(b.kind, b);
    }
    for (const DemoBarcode& b : catalog.barcodes) {
        // The count limits this to products with a second barcode; with none in the catalogue, no
        // line is printed.
        if (perProduct[b.code] > 1 && b.barcode.startsWith(QLatin1String("7892"))) {
            line(QStringLiteral("segundo código (caixa)"), b);
            break;
        }
    }
    line(QStringLiteral("produto ausente"), catalog.barcodes.back());
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    int count = 3000;
    const qsizetype countAt = args.indexOf(QStringLiteral("--products"));
    // A --products with nothing after it leaves the default of 3000.
    if (countAt >= 0 && countAt + 1 < args.size())
        count = args.at(countAt + 1).toInt();
    // Text that is not a number converts to 0 and is refused here too. The minimum also guarantees
    // the first two products that the catalogue code overwrites.
    if (count < 10) {
        QTextStream(stderr) << "uso: gondola-demo-sql [--products N] [--examples]  (N >= 10)\n";
        return 2;
    }
    const DemoCatalog catalog = makeDemoCatalog(count);
    QTextStream out(stdout);
    if (args.contains(QStringLiteral("--examples")))
        printExamples(catalog, out);
    else
        printSql(catalog, out);
    return 0;
}
