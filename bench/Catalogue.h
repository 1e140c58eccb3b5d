#pragma once

class TestDatabase;

// Fills an empty database with the retail tables and products 1..count,
// each with the 13-digit barcode of its code zero-padded, and the indexes
// a retail schema has (barras.brr_barra, produtos.PRD_CODIGO, and one on
// GONDOLAS.GON_PRDCODIGO, unique when asked).
void fillCatalogue(const TestDatabase& db, int count, bool uniqueShelfRule = false);

// The barcode that fillCatalogue gives product code.
inline const char* kBarcodeFormat = "%013d";
