/*
 * Writing and reading both use the default QLocale, so a text from FormatFixed can be read back by
 * ParseUserNumber.
 */
#include "platform/numbers.h"

#include <QLocale>
#include <QRegularExpression>

namespace pultara::platform {

QString FormatFixed(double value, int decimals)
{
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(value, 'f', decimals);
}

double ParseUserNumber(const QString &text, bool *ok)
{
    QLocale locale;
    QString cleaned = text.trimmed();
    const QString group = locale.groupSeparator();
    // If both separators were the same character, removing it would turn "1,5" into 15.
    if (!group.isEmpty() && group != locale.decimalPoint()) {
        cleaned.remove(group);
        // Where the locale groups with a no-break space, a typed ordinary space counts too: "1
        // 234" becomes 1234.
        if (group == QStringLiteral("\u00A0") || group == QStringLiteral("\u202F"))
            cleaned.remove(QLatin1Char(' '));
    }
    bool parsed = false;
    double value = 0.0;
    if (!cleaned.isEmpty())
        value = locale.toDouble(cleaned, &parsed);
    if (ok)
        *ok = parsed;
    return parsed ? value : 0.0;
}

QString FormatWithFloatFormat(const QString &format, double value)
{
    // "%.3f" gives 3 decimals; "%5.2f" or "%d" does not match and gives 2.
    static const QRegularExpression fixed(QStringLiteral("^%\\.(\\d{1,2})f$"));
    const QRegularExpressionMatch match = fixed.match(format);
    const int decimals = match.hasMatch() ? match.captured(1).toInt() : 2;
    return FormatFixed(value, decimals);
}

} // namespace pultara::platform
