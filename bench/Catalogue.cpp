/*
 * Builds the benchmark's tables and rows with a single SQL script, whose inserts run in a loop on
 * the database side. The tables are committed before the loop uses them, and the key and the
 * indexes are created last, over the filled tables.
 */
#include "bench/Catalogue.h"

#include "retail/GondolasTable.h"
#include "tests/support/TestDatabase.h"

void fillCatalogue(const TestDatabase& db, int count, bool uniqueShelfRule)
{
    // The terminator becomes ^ around the block because its own statements end in semicolons.
    // Product 100 gets barcode 0000000000100 and price 1.99 + 3 = 4.99.
    db.run(QStringLiteral(
               "CREATE TABLE produtos (PRD_CODIGO INTEGER NOT NULL, PRD_DESCRICAO VARCHAR(60), PRD_VENDA NUMERIC(18,4));\n"
               "CREATE TABLE barras (brr_barra VARCHAR(20) NOT NULL, PRD_CODIGO INTEGER NOT NULL);\n"
               "%3;\n"
               "COMMIT;\n"
               "SET TERM ^ ;\n"
               "EXECUTE BLOCK AS DECLARE i INTEGER = 1; BEGIN\n"
               "  WHILE (i <= %1) DO BEGIN\n"
               "    INSERT INTO produtos VALUES (:i, 'Produto de gôndola nº ' || :i, 1.99 + MOD(:i, 97));\n"
               "    INSERT INTO barras VALUES (LPAD(:i, 13, '0'), :i);\n"
               "    i = i + 1;\n"
               "  END\n"
               "END^\n"
               "SET TERM ; ^\n"
               "COMMIT;\n"
               "ALTER TABLE produtos ADD CONSTRAINT PK_PRODUTOS PRIMARY KEY (PRD_CODIGO);\n"
               "CREATE INDEX IX_BARRAS_BARRA ON barras (brr_barra);\n"
               "CREATE %2 INDEX IX_GONDOLAS_PRODUTO ON GONDOLAS (GON_PRDCODIGO);\n"
               "COMMIT;\n")
               .arg(count)
               .arg(uniqueShelfRule ? QStringLiteral("UNIQUE") : QString(), kCreateGondolasTable));
}
