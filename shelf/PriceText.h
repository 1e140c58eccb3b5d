#pragma once

#include <QLocale>
#include <QString>

// How the price field shows a price: rounded to at most two decimals, no
// trailing zeros, no separator when no decimals remain, no digit grouping,
// the locale's decimal separator; 0 is "0".
QString formatPrice(double value, const QLocale& locale = QLocale());

// The value of a price text as the field reads it back; empty or unreadable
// text is 0.
double parsePrice(const QString& text, const QLocale& locale = QLocale());
