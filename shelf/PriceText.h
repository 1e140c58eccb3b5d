#pragma once

#include <QLocale>
#include <QString>

// How the price field shows a price: its decimal value rounded half away
// from zero to at most two decimals (2.675 shows 2,68 as the server's own
// CAST gives, where the binary double would round down), no
// trailing zeros, no separator when no decimals remain, no digit grouping,
// the locale's decimal separator; 0 is "0".
QString formatPrice(double value, const QLocale& locale = QLocale());

// The value of a price text as the field reads it back; empty or unreadable
// text is 0.
double parsePrice(const QString& text, const QLocale& locale = QLocale());
