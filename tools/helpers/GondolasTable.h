#pragma once

#include <QString>

// The shelf-label list as the retail system has it, the one definition the
// demo database, the tests and the benchmark create it from. No key: a
// store's table may have none (the demo adds one of its own).
inline const QString kCreateGondolasTable = QStringLiteral(
    "CREATE TABLE GONDOLAS (GON_PRDCODIGO INTEGER NOT NULL, GON_PRECO DOUBLE PRECISION, GON_TIPO CHAR(1), "
    "DIG_USUARIO VARCHAR(15), DIG_DATAHORA TIMESTAMP, DIG_ESTACAO VARCHAR(20))");
