/*
 * Builds a catalogue of invented products and their barcodes, linked by product code. Descriptions
 * join four words drawn independently from flat lists, so any noun can meet any variety, brand or
 * size. All draws come from one generator with a constant seed, which makes their order part of
 * the result: an extra draw shifts everything after it. Once the loop is done, the first two
 * products are overwritten and one barcode without a product is appended.
 */
#include "DemoCatalog.h"

#include <QStringList>
#include <random>

namespace {

// Changing the length of this list or the ones below changes which entry a given draw selects, and
// so the generated descriptions.
const QStringList kNouns = {
    "Arroz", "Feijão", "Açúcar", "Café", "Macarrão", "Óleo de Soja", "Leite", "Pão de Forma", "Biscoito",
    "Sabão em Pó", "Detergente", "Água Mineral", "Refrigerante", "Suco", "Farinha de Trigo", "Fubá",
    "Manteiga", "Queijo Muçarela", "Presunto", "Iogurte", "Achocolatado", "Molho de Tomate", "Sardinha",
    "Atum", "Sal", "Vinagre", "Azeite", "Chocolate", "Papel Higiênico", "Esponja", "Amaciante",
    "Creme Dental", "Sabonete", "Xampu", "Maçã", "Limão", "Pêssego em Calda", "Requeijão"};
const QStringList kVarieties = {"Tradicional", "Integral", "Light", "Orgânico", "Extra", "Premium",
                                "Zero Açúcar", "Com Limão", "Sem Lactose", "Tipo 1", "Natural", "Clássico"};
const QStringList kBrands = {"Bom Preço", "São Jorge", "Boa Safra", "Ouro Verde", "Três Corações", "Da Fazenda",
                             "Estrela", "Primavera", "União", "Nordeste", "Serra Azul", "Pérola"};
const QStringList kSizes = {"1kg", "500g", "2L", "350ml", "200g", "5kg", "1L", "90g", "12un", "400g", "1,5L", "250g"};

// The list must not be empty, as its size is the divisor. The remainder stays below the size: with
// 12 sizes, a draw of 30 picks index 6.
QString pick(const QStringList& list, std::mt19937& random)
{
    return list.at(int(random() % unsigned(list.size())));
}

} // namespace

// Reads the body from its end, because the last digit always weighs 3 whatever the length. Expects
// digits only; digitValue returns -1 for other characters and would distort the sum.
QString withCheckDigit(const QString& body)
{
    int sum = 0;
    for (int i = 0; i < body.size(); ++i) {
        const int digit = body.at(body.size() - 1 - i).digitValue();
        sum += digit * (i % 2 == 0 ? 3 : 1);
    }
    // Adds what is missing to the next multiple of ten. For 7891001 the sum is 60, so 10 - 0 gives
    // 10 and the outer remainder makes it 0.
    return body + QString::number((10 - sum % 10) % 10);
}

DemoCatalog makeDemoCatalog(int productCount)
{
    DemoCatalog catalog;
    std::mt19937 random(20261218);
    for (int i = 1; i <= productCount; ++i) {
        // Codes start at 1001 and rise by one, so they are unique and products[i] has code 1001 +
        // i.
        const int code = 1000 + i;
        DemoProduct product;
        product.code = code;
        product.description = QStringLiteral("%1 %2 %3 %4")
                                  .arg(pick(kNouns, random), pick(kVarieties, random), pick(kBrands, random),
                                       pick(kSizes, random));
        // The lowest price is 0.99 and the highest 99.98; a value of 507 cents is written as 5.07
        // thanks to the two-digit padding.
        const int cents = 99 + int(random() % 9900);
        product.price = QStringLiteral("%1.%2").arg(cents / 100).arg(cents % 100, 2, 10, QLatin1Char('0'));
        catalog.products.push_back(product);

        // Most products carry an EAN-13; some a short EAN-8 or an imported UPC-A.
        const unsigned kind = random() % 10;
        // Eight draws in ten give an EAN-13, one an EAN-8 and one a UPC-A. The code is padded with
        // zeros to fill the body, so code 1001 gives 789100001001 before its check digit.
        if (kind < 8)
            catalog.barcodes.push_back({withCheckDigit(QStringLiteral("7891%1").arg(code, 8, 10, QLatin1Char('0'))), code,
                                        QStringLiteral("EAN-13")});
        else if (kind == 8)
            catalog.barcodes.push_back({withCheckDigit(QStringLiteral("789%1").arg(code, 4, 10, QLatin1Char('0'))), code,
                                        QStringLiteral("EAN-8")});
        else
            catalog.barcodes.push_back({withCheckDigit(QStringLiteral("07%1").arg(code, 9, 10, QLatin1Char('0'))), code,
                                        QStringLiteral("UPC-A")});
        // A box of the same product, with a barcode of its own.
        if (random() % 20 == 0)
            catalog.barcodes.push_back({withCheckDigit(QStringLiteral("7892%1").arg(code, 8, 10, QLatin1Char('0'))), code,
                                        QStringLiteral("EAN-13")});
    }
    // The cases the operator should see once: a price with three decimals,
    // a price of zero, and a barcode whose product row is gone.
    catalog.products[0].description = QStringLiteral("Pão Francês kg");
    // Prices are text, which keeps the third decimal exactly as written here.
    catalog.products[0].price = QStringLiteral("3.999");
    catalog.products[1].description = QStringLiteral("Sacola Plástica Retornável");
    catalog.products[1].price = QStringLiteral("0");
    // Code 99999999 lies far above the generated range of the default catalogue, so no product row
    // matches it.
    catalog.barcodes.push_back({withCheckDigit(QStringLiteral("789199999999")), 99999999, QStringLiteral("EAN-13")});
    return catalog;
}
