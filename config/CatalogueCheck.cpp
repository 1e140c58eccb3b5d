/*
 * Reads the products that have a barcode through one server-side block and turns what it finds
 * into Portuguese error lines. catalogueProbe builds the SQL, checkCatalogue prepares and fetches
 * it, and describe words each kind of fault. The block sends back a row every kChunk products and
 * a last one whose first column is 1; the counts in the earlier rows are provisional, so the
 * report waits for that last row. A failure during the fetches becomes an error line built from
 * the last row received.
 */
#include "config/CatalogueCheck.h"

#include "base/DatabaseError.h"
#include "db/components/TIBDatabase.h"
#include "db/components/TIBTransaction.h"
#include "db/firebird/Statement.h"

#include <QElapsedTimer>
#include <QLocale>

namespace {

// A row every kChunk products: a progress line, and each fetch one bounded
// call of its own.
constexpr int kChunk = 20000;

// The products with a barcode in the code's order (a sort of the barcodes:
// barras.PRD_CODIGO has no index a store can be asked for), each once. A
// code is what the window reads from barras, padding and all; one that is
// not an integer of 32 bits, as the window's conversion takes it, cannot be
// written to GONDOLAS.
} // namespace

QString catalogueProbe(bool textCodes)
{
    // The pattern is tested before the cast, because casting text that is not a number would raise
    // an error and end the block. Ten digits always fit a bigint, so the range test can then
    // decide: 2147483647 passes, while 2147483648 matches the pattern but is counted as bad.
    const QString codeCheck = QStringLiteral(
        "ok = 0; if (code similar to '[-+]?[0-9]{1,10}') then begin "
        "if (cast(code as bigint) between -2147483648 and 2147483647) then ok = 1; end "
        "if (ok = 0) then begin bad_codes = bad_codes + 1; "
        "if (bad_codes = 1) then code_list = code; else if (bad_codes <= 5) then code_list = code_list || ', ' || code; "
        "end ");
    // The order by puts equal codes next to each other, so comparing with last_code is enough to
    // count a product with three barcodes once. Assigning the description to the WIN1252 variable
    // forces the conversion; the inner begin/end with its own handler keeps a failure to that
    // product and lets the loop go on. The lists stop at five codes while the counters continue.
    // The column order in returns is what checkCatalogue reads by index.
    return QStringLiteral(
               "execute block returns (done smallint, seen integer, bad_descriptions integer, "
               "description_list varchar(400), bad_codes integer, code_list varchar(400)) as "
               "declare code type of column barras.PRD_CODIGO; "
               "declare last_code type of column barras.PRD_CODIGO; "
               "declare description type of column produtos.PRD_DESCRICAO; "
               "declare carried varchar(32765) character set WIN1252; "
               "declare started smallint = 0; declare ok smallint; "
               "begin done = 0; seen = 0; bad_descriptions = 0; description_list = ''; bad_codes = 0; code_list = ''; "
               "for select b.PRD_CODIGO, p.PRD_DESCRICAO from barras b join produtos p on p.PRD_CODIGO = b.PRD_CODIGO "
               "order by b.PRD_CODIGO into code, description do begin "
               "if (started = 0 or code is distinct from last_code) then begin "
               "started = 1; last_code = code; seen = seen + 1; "
               "begin carried = description; when any do begin bad_descriptions = bad_descriptions + 1; "
               "if (bad_descriptions = 1) then description_list = code; else if (bad_descriptions <= 5) then "
               "description_list = description_list || ', ' || code; end end "
               "%1"
               "if (mod(seen, %2) = 0) then suspend; end end "
               "done = 1; suspend; end")
        .arg(textCodes ? codeCheck : QString())
        .arg(kChunk);
}

namespace {

// Brazilian grouping: 20000 is written as 20.000.
QString count(int n) { return QLocale(QLocale::Portuguese, QLocale::Brazil).toString(n); }

// Adds one error line, or none when bad is 0. The text one takes the codes as %1 and the extent of
// the reading as %2; many takes the count, the optional "entre eles ", the codes and the extent as
// %1 to %4.
void describe(CatalogueReport& report, int seen, int bad, const QString& codes, const QString& one,
              const QString& many)
{
    if (bad == 0)
        return;
    const QString read = QStringLiteral("lidos os %1 produtos com código de barras").arg(count(seen));
    // The values go in through a single arg call, so a percent sign inside a product code is not
    // taken for another placeholder. With 7 bad products the list holds five codes, hence "entre
    // eles "; with 5 or fewer it is complete and the words are left out.
    if (bad == 1)
        report.errors << one.arg(codes, read);
    else
        report.errors << many.arg(count(bad), bad > 5 ? QStringLiteral("entre eles ") : QString(), codes, read);
}

} // namespace

CatalogueReport checkCatalogue(TIBDatabase& database, TIBTransaction& transaction, bool textCodes,
                               const CatalogueProgress& progress)
{
    CatalogueReport report;
    // Prepared apart from the fetch loop, because a failure here means the reading never began and
    // adds no line, whereas a failure later must say how far it got.
    Statement statement(database.connection(), transaction);
    try {
        statement.prepare(catalogueProbe(textCodes));
    } catch (const DatabaseError&) {
        return report; // a table, a column or a right missing: reported already
    }
    QElapsedTimer clock;
    clock.start();
    // Restarted at each row, so it times the current fetch, while clock times the whole reading.
    QElapsedTimer sinceLastRow;
    sinceLastRow.start();
    int seen = 0;
    std::vector<SqlValue> row;
    try {
        statement.open({});
        while (statement.fetch(row)) {
            sinceLastRow.restart();
            // Kept outside the loop's scope for the messages after a failure. It moves in steps of
            // kChunk until the last row: if the server stops after 45,000 products, the error says
            // 40.000.
            seen = int(row[1].integer());
            if (progress)
                progress(seen, double(clock.elapsed()) / 1000);
            // Rows with done = 0 serve the progress display; their counts do not cover the
            // products still to come.
            if (row[0].integer() != 1)
                continue;
            describe(report, seen, int(row[2].integer()), row[3].toString(),
                     QStringLiteral("O produto %1 tem na descrição um caractere que a conexão (WIN1252) não pode "
                                    "levar (%2): a janela não consegue mostrá-lo nem incluí-lo na lista. Corrija a "
                                    "descrição no cadastro."),
                     QStringLiteral("%1 produtos (%2%3) têm na descrição um caractere que a conexão (WIN1252) não "
                                    "pode levar (%4): a janela não consegue mostrá-los nem incluí-los na lista. "
                                    "Corrija essas descrições no cadastro."));
            // Without textCodes the block has no code check, bad_codes stays 0 and this call adds
            // nothing.
            describe(report, seen, int(row[4].integer()), row[5].toString(),
                     QStringLiteral("O produto \"%1\" tem um código que não é um número inteiro (%2): "
                                    "GONDOLAS.GON_PRDCODIGO só guarda inteiros, e a janela não consegue incluí-lo na "
                                    "lista. Dê a ele um código numérico no cadastro."),
                     QStringLiteral("%1 produtos (%2%3) têm um código que não é um número inteiro (%4): "
                                    "GONDOLAS.GON_PRDCODIGO só guarda inteiros, e a janela não consegue incluí-los "
                                    "na lista. Dê a eles códigos numéricos no cadastro."));
            return report;
        }
    } catch (const DatabaseError& error) {
        // The connection's own bound cut the call: the server was reading,
        // not gone, and the network is not to blame.
        const int bound = database.waitPolicy().callSeconds();
        // The half second of tolerance covers a call cut slightly before the full bound: with 30
        // seconds, 29,500 ms since the last row already counts as cut. A bound of 0 never does,
        // and the server's own message is given instead.
        const bool cut = bound > 0 && sinceLastRow.elapsed() >= qint64(bound) * 1000 - 500;
        const QString why = cut ? QStringLiteral("o servidor levou mais de %1 segundos para ler os %2 produtos "
                                                 "seguintes")
                                      .arg(bound)
                                      .arg(count(kChunk))
                                : QStringLiteral("o servidor disse: %1")
                                      .arg(QString(error.message()).replace(QLatin1Char('\n'), QLatin1Char(' ')));
        // Line breaks in the server's message were turned into spaces above, so the finding stays
        // on one line. As in describe, the values are placed in one arg call, which keeps a
        // percent sign in that message literal.
        report.errors << QStringLiteral("A leitura dos produtos com código de barras (descrições%1) não terminou: "
                                        "parou depois de %2 produtos, em %3 s (%4), e o que não foi lido não foi "
                                        "conferido. Ela passa uma vez pelos códigos de barras e busca cada produto "
                                        "pela chave de produtos.PRD_CODIGO: sem essa chave, ou um índice nela, cada "
                                        "produto custa uma leitura de produtos inteira.")
                                .arg(textCodes ? QStringLiteral(" e códigos") : QString(), count(seen),
                                     QLocale(QLocale::Portuguese, QLocale::Brazil)
                                         .toString(double(clock.elapsed()) / 1000, 'f', 1),
                                     why);
        return report;
    }
    // Reached when the fetches end without an exception and without a row whose done is 1. It is
    // reported as an error so that an unfinished reading does not look like a catalogue without
    // faults.
    report.errors << QStringLiteral("A leitura dos produtos com código de barras terminou sem o seu resumo, depois "
                                    "de %1 produtos.")
                         .arg(count(seen));
    return report;
}
