/*
 * Builds a result cell's text from a value and its deviation, and decides from the formatted
 * deviation whether the bracket appears.
 */
#include "relays/RelayCellFormats.h"

#include "common/Numbers.h"

#include <algorithm>

namespace RelayCellFormats {

QString cell(double value, double deviation, Format format)
{
    return cell(value, deviation, format.decimals, format.significant);
}

QString cell(double value, double deviation, int decimals, int significant)
{
    QString text = FormatFixed(value, significant, decimals);
    if (showsDeviation(deviation))
        text += QStringLiteral(" (") + FormatFixed(deviation, 5, 2) + QStringLiteral(")");
    return text;
}

bool showsDeviation(double deviation)
{
    // Looks for a digit 1 to 9 in the shown text: 0.004 reads 0.00 and gets no bracket, -0.01 gets
    // one.
    const QString shown = FormatFixed(deviation, 5, 2);
    return std::any_of(shown.begin(), shown.end(), [](QChar c) { return c.isDigit() && c != QLatin1Char('0'); });
}

} // namespace RelayCellFormats
