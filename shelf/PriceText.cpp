#include "PriceText.h"

QString formatPrice(double value, const QLocale& locale)
{
    QLocale plain = locale;
    plain.setNumberOptions(QLocale::OmitGroupSeparator);
    QString text = plain.toString(value, 'f', 2);
    const QString decimal = plain.decimalPoint();
    if (text.contains(decimal)) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(decimal))
            text.chop(decimal.size());
    }
    // -0.001 rounds to zero, which is shown without a sign.
    if (text == plain.negativeSign() + QLatin1Char('0'))
        text = QStringLiteral("0");
    return text;
}

double parsePrice(const QString& text, const QLocale& locale)
{
    QLocale plain = locale;
    plain.setNumberOptions(QLocale::OmitGroupSeparator);
    bool ok = false;
    const double value = plain.toDouble(text, &ok);
    return ok ? value : 0;
}
