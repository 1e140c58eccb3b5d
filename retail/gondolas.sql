-- The shelf-label list as the retail system has it: the one definition the
-- demo database, the test fixtures and the benchmark create it from. No key:
-- a store's table may have none (the demo and some fixtures add their own).
CREATE TABLE GONDOLAS (
    GON_PRDCODIGO INTEGER NOT NULL,
    GON_PRECO     DOUBLE PRECISION,
    GON_TIPO      CHAR(1),
    DIG_USUARIO   VARCHAR(15),
    DIG_DATAHORA  TIMESTAMP,
    DIG_ESTACAO   VARCHAR(20)
);
