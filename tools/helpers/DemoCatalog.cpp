/*
 * Builds an invented store catalogue in memory: products with a code, description and price, plus
 * barcodes that point at them by code. One generator with a constant seed feeds every draw, so
 * adding, removing or reordering a draw changes the products that follow. Each product takes its
 * words from one entry of kKinds, then gets a price, a main barcode and sometimes a second one.
 * The special cases are written in after the loop, so they leave the random sequence alone.
 */
#include "tools/helpers/DemoCatalog.h"

#include <QStringList>
#include <random>
#include <vector>

namespace {

// Keeps the varieties and sizes that suit a noun together, so a description does not mix words of
// different kinds. Both lists need at least one entry, because pick takes a remainder by the list
// size.
struct Kind {
    QString noun;
    QStringList varieties;
    QStringList sizes;
};

const std::vector<Kind> kKinds = {
    {"Arroz", {"Tipo 1", "Integral", "Parboilizado"}, {"1kg", "2kg", "5kg"}},
    {"Feijão", {"Carioca", "Preto", "Fradinho"}, {"500g", "1kg"}},
    {"Açúcar", {"Refinado", "Cristal", "Mascavo"}, {"1kg", "2kg", "5kg"}},
    {"Café", {"Tradicional", "Extraforte", "Descafeinado"}, {"250g", "500g"}},
    {"Macarrão", {"Espaguete", "Parafuso", "Penne"}, {"500g", "1kg"}},
    {"Óleo de Soja", {"Refinado"}, {"900ml"}},
    {"Leite", {"Integral", "Desnatado", "Sem Lactose"}, {"1L"}},
    {"Pão de Forma", {"Tradicional", "Integral"}, {"400g", "500g"}},
    {"Biscoito", {"Água e Sal", "Maisena", "Recheado Chocolate"}, {"200g", "400g"}},
    {"Sabão em Pó", {"Multiação", "Coco"}, {"800g", "1,6kg"}},
    {"Detergente", {"Neutro", "Limão", "Maçã"}, {"500ml"}},
    {"Água Mineral", {"Sem Gás", "Com Gás"}, {"500ml", "1,5L", "5L"}},
    {"Refrigerante", {"Cola", "Guaraná", "Laranja"}, {"350ml", "2L"}},
    {"Suco", {"Uva", "Laranja", "Pêssego", "Maracujá"}, {"200ml", "1L"}},
    {"Farinha de Trigo", {"Tradicional", "Integral"}, {"1kg", "5kg"}},
    {"Manteiga", {"Com Sal", "Sem Sal"}, {"200g", "500g"}},
    {"Queijo Muçarela", {"Fatiado", "Peça"}, {"150g", "500g"}},
    {"Iogurte", {"Natural", "Morango", "Coco"}, {"170g", "900g"}},
    {"Molho de Tomate", {"Tradicional", "Manjericão"}, {"340g"}},
    {"Papel Higiênico", {"Folha Dupla", "Folha Simples"}, {"4 rolos", "12 rolos"}},
    {"Creme Dental", {"Menta", "Branqueador"}, {"90g"}},
    {"Sabonete", {"Erva-Doce", "Glicerina", "Aveia"}, {"90g"}},
    {"Maçã", {"Gala", "Fuji"}, {"kg"}},
    {"Requeijão", {"Cremoso", "Light"}, {"200g"}},
};
const QStringList kBrands = {"Bom Preço", "São Jorge", "Boa Safra", "Ouro Verde", "Três Corações", "Da Fazenda",
                             "Estrela", "Primavera", "União", "Nordeste", "Serra Azul", "Pérola"};

QString pick(const QStringList& list, std::mt19937& random)
{
    return list.at(int(random() % unsigned(list.size())));
}

} // namespace

// Weights run 3, 1, 3, 1 from the last digit backwards, so one loop serves bodies of 7, 11 and 12
// digits. The body must be digits only, since digitValue gives -1 for other characters. For
// 789100001001 the sum is 47, so 3 is appended.
QString withCheckDigit(const QString& body)
{
    int sum = 0;
    for (int i = 0; i < body.size(); ++i) {
        const int digit = body.at(body.size() - 1 - i).digitValue();
        sum += digit * (i % 2 == 0 ? 3 : 1);
    }
    // The outer remainder turns 10 into 0 when the sum is already a multiple of ten.
    return body + QString::number((10 - sum % 10) % 10);
}

DemoCatalog makeDemoCatalog(int productCount)
{
    DemoCatalog catalog;
    std::mt19937 random(20261218);
    for (int i = 1; i <= productCount; ++i) {
        const int code = 1000 + i;
        DemoProduct product;
        product.code = code;
        const Kind& kind = kKinds.at(random() % kKinds.size());
        product.description = QStringLiteral("%1 %2 %3 %4")
                                  .arg(kind.noun, pick(kind.varieties, random), pick(kBrands, random),
                                       pick(kind.sizes, random));
        // Runs from 99 to 9998 cents, that is 0.99 to 99.98. The cents are padded to two digits,
        // so 1205 becomes 12.05 and not 12.5.
        const int cents = 99 + int(random() % 9900);
        product.price = QStringLiteral("%1.%2").arg(cents / 100).arg(cents % 100, 2, 10, QLatin1Char('0'));
        catalog.products.push_back(product);

        // Most products carry an EAN-13; some a short EAN-8 or an imported UPC-A.
        const unsigned barcodeKind = random() % 10;
        // The zero padding fixes the length: 12, 7 or 11 digits before the check digit for the
        // codes of the default catalogue.
        if (barcodeKind < 8)
            catalog.barcodes.push_back({withCheckDigit(QStringLiteral("7891%1").arg(code, 8, 10, QLatin1Char('0'))), code,
                                        QStringLiteral("EAN-13")});
        else if (barcodeKind == 8)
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
    // Overwriting the first two products needs a productCount of at least 2; their codes and
    // barcodes stay as generated.
    catalog.products[0].price = QStringLiteral("3.999");
    catalog.products[1].description = QStringLiteral("Sacola Plástica Retornável");
    catalog.products[1].price = QStringLiteral("0");
    // Must stay the last barcode, since printExamples takes it from the back of the list.
    catalog.barcodes.push_back({withCheckDigit(QStringLiteral("789199999999")), 99999999, QStringLiteral("EAN-13")});
    return catalog;
}
