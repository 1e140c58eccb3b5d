#include "shelf/PriceText.h"

#include <charconv>
#include <cmath>
#include <string>
#include <utility>

namespace {

// The decimal digits of value as the database holds it: the shortest fixed
// text that reads back as the same double, so 2.675 is "2.675" and not the
// binary 2.67499999999999982236431605997495353221893310546875.
std::string decimalText(double value)
{
    char buffer[400];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::fixed);
    if (error != std::errc())
        return "0";
    return std::string(buffer, end);
}

// Rounds the magnitude's digits to two decimals, half away from zero, as the
// server's CAST to NUMERIC(…, 2) does; returns the integer and the cents.
std::pair<std::string, std::string> roundedToCents(const std::string& digits)
{
    const size_t point = digits.find('.');
    std::string whole = digits.substr(0, point);
    std::string fraction = point == std::string::npos ? std::string() : digits.substr(point + 1);
    const bool up = fraction.size() > 2 && fraction[2] >= '5';
    fraction.resize(2, '0');
    std::string number = whole + fraction;
    if (up) {
        size_t i = number.size();
        while (i > 0 && number[i - 1] == '9')
            number[--i] = '0';
        if (i == 0)
            number.insert(number.begin(), '1');
        else
            ++number[i - 1];
    }
    return {number.substr(0, number.size() - 2), number.substr(number.size() - 2)};
}

} // namespace

QString formatPrice(double value, const QLocale& locale)
{
    if (!std::isfinite(value))
        return QStringLiteral("0");
    auto [whole, cents] = roundedToCents(decimalText(value));
    while (!cents.empty() && cents.back() == '0')
        cents.pop_back();
    // -0.001 rounds to zero, which is shown without a sign.
    if (whole == "0" && cents.empty())
        return QStringLiteral("0");
    QString text = QString::fromLatin1(whole);
    if (!cents.empty())
        text += locale.decimalPoint() + QString::fromLatin1(cents);
    return value < 0 ? locale.negativeSign() + text : text;
}

double parsePrice(const QString& text, const QLocale& locale)
{
    // The field never writes a group separator: text with one is not a
    // price it showed ("1.234" is not 1234 in Brazil, nor 1.234).
    QLocale plain = locale;
    plain.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    const double value = plain.toDouble(text, &ok);
    return ok ? value : 0;
}
