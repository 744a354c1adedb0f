/*
 * Turns doubles into text and typed or stored text into numbers. Formatting expands the double
 * into its exact decimal digits, rounds those once and then only lays them out, plain or with an
 * exponent. Reading trims the text, checks it character by character to its end and writes the
 * result only on success, so a refused text leaves the caller's variable as it was. The separator
 * written is the default locale's, while reading takes a point or a comma under any locale.
 */
#include "common/Numbers.h"

#include <QLocale>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace {

// A finite double as a decimal: value = 0.d1d2d3... x 10^exponent. Digits
// carry no leading or trailing zeros; zero has no digits.
struct Decimal {
    bool negative = false;
    std::string digits;
    // 12.5 is "125" with exponent 2, 0.125 is "125" with exponent 0, and 1500 is "15" with
    // exponent 4.
    int exponent = 0;
};

void stripTrailingZeros(std::string& digits)
{
    while (!digits.empty() && digits.back() == '0')
        digits.pop_back();
}

// The exact decimal value of the double. Rounding from the exact digits is
// what makes 0.125 round up to 0.13 (a real tie) while 2.675, stored as
// 2.67499999..., rounds down to 2.67.
Decimal exactDecimal(double value)
{
    Decimal d;
    d.negative = std::signbit(value);
    const double magnitude = std::fabs(value);
    // Zero must leave here: the loop below would shift a zero mantissa for ever. A negative zero
    // keeps its sign, which the formatters drop.
    if (magnitude == 0)
        return d;

    // A double is M * 2^e with M odd; it has exactly max(0, -e) decimals.
    int binaryExponent = 0;
    const double mantissa = std::frexp(magnitude, &binaryExponent);
    // The fraction is in [0.5, 1), so scaling by 2^53 gives a whole number without loss. For 0.125
    // the loop ends at m = 1, e = -3: three decimals, with which to_chars has nothing to round.
    auto m = static_cast<uint64_t>(std::ldexp(mantissa, 53));
    int e = binaryExponent - 53;
    while ((m & 1) == 0) {
        m >>= 1;
        ++e;
    }
    const int decimals = std::max(0, -e);

    // At most 309 integer digits or 1074 decimals.
    char buffer[1100 + 320];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::fixed, decimals);
    const std::string text(buffer, result.ptr);
    const auto point = text.find('.');
    const std::string integerPart = text.substr(0, point);
    std::string all = integerPart + (point == std::string::npos ? std::string() : text.substr(point + 1));

    d.exponent = static_cast<int>(integerPart.size());
    // Leading zeros go and the exponent falls by as many: 0.125 gives "0125" with exponent 1, then
    // "125" with 0.
    const auto firstNonZero = all.find_first_not_of('0');
    d.exponent -= static_cast<int>(firstNonZero);
    d.digits = all.substr(firstNonZero);
    stripTrailingZeros(d.digits);
    return d;
}

// Keeps `keep` significant digits, rounding half away from zero.
void roundTo(Decimal& d, int keep)
{
    if (keep >= static_cast<int>(d.digits.size()))
        return;
    // The value is below a tenth of the last kept place, so it rounds to zero. With keep at 0 the
    // first digit still decides: 0.0078125 to two decimals becomes 0.01.
    if (keep < 0) {
        d.digits.clear();
        return;
    }
    const bool up = d.digits[keep] >= '5';
    d.digits.resize(keep);
    if (up) {
        int i = keep - 1;
        while (i >= 0 && d.digits[i] == '9')
            d.digits[i--] = '0';
        if (i >= 0) {
            ++d.digits[i];
        } else {
            // Every kept digit was a nine, or none was kept. 9.96875 to two digits goes from "99"
            // to "100" with exponent 2, which is 10.
            d.digits.insert(d.digits.begin(), '1');
            ++d.exponent;
        }
    }
    stripTrailingZeros(d.digits);
}

QString decimalPoint() { return QLocale().decimalPoint(); }

// Digit i of the decimal counted from its first significant place, '0'
// outside the stored digits.
char digitAt(const Decimal& d, int i)
{
    return i >= 0 && i < static_cast<int>(d.digits.size()) ? d.digits[i] : '0';
}

// "1.2E+5" / "1.5E20": the exponent has no leading zeros; the general format
// writes '+' only for the fixed format's overflow.
QString scientific(const Decimal& d, bool plusSign)
{
    QString s;
    if (d.negative)
        s += u'-';
    // Needs a digit. FormatGeneral returns earlier on zero, and a zero in FormatFixed has an
    // exponent too small to come here.
    s += QChar(d.digits[0]);
    if (d.digits.size() > 1)
        s += decimalPoint() + QString::fromLatin1(d.digits.data() + 1, d.digits.size() - 1);
    const int exponent = d.exponent - 1;
    s += u'E';
    if (exponent < 0)
        s += u'-';
    else if (plusSign)
        s += u'+';
    s += QString::number(std::abs(exponent));
    return s;
}

QString specialValue(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
}

QString integerDigits(const Decimal& d)
{
    if (d.exponent <= 0)
        return QStringLiteral("0");
    QString s;
    for (int i = 0; i < d.exponent; ++i)
        s += QChar(digitAt(d, i));
    return s;
}

// ASCII digits only, since the readers narrow them to char or subtract '0'.
bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// Sign and body of an integer text after trimming.
QStringView splitSign(QStringView text, bool* negative)
{
    *negative = false;
    if (!text.isEmpty() && (text[0] == u'+' || text[0] == u'-')) {
        *negative = text[0] == u'-';
        text = text.mid(1);
    }
    return text;
}

} // namespace

QString FormatFixed(double value, int precision, int digits)
{
    if (!std::isfinite(value))
        return specialValue(value);
    precision = std::clamp(precision, 1, 18);
    digits = std::clamp(digits, 0, 18);

    Decimal d = exactDecimal(value);
    // Places up to the last decimal, capped by the precision: 123.456 with precision 4 and two
    // decimals keeps min(4, 5) = 4 digits and prints 123.50.
    roundTo(d, std::min(precision, d.exponent + digits));
    // No minus on a rounded zero: -0.001 to two decimals is 0.00.
    if (d.digits.empty())
        d.negative = false;
    // Tested after rounding, as a carry can add a place: 999.5 with precision 3 and no decimals
    // becomes 1E+3.
    if (d.exponent > precision)
        return scientific(d, true);

    QString s;
    if (d.negative)
        s += u'-';
    s += integerDigits(d);
    if (digits > 0) {
        s += decimalPoint();
        for (int i = 0; i < digits; ++i)
            s += QChar(digitAt(d, d.exponent + i));
    }
    return s;
}

QString FormatGeneral(double value)
{
    if (!std::isfinite(value))
        return specialValue(value);
    const int precision = 15;
    Decimal d = exactDecimal(value);
    roundTo(d, precision);
    if (d.digits.empty())
        return QStringLiteral("0");
    // 0.00001 has exponent -4 and stays plain, while 0.000001 becomes 1E-6; 1E15 is the first
    // power of ten written with an exponent.
    if (d.exponent > precision || d.exponent < -4)
        return scientific(d, false);

    QString s;
    if (d.negative)
        s += u'-';
    s += integerDigits(d);
    // Relies on trailing zeros being stripped: 12.5 has 3 - 2 = 1 decimal, 1500 has 2 - 4 and so
    // no separator.
    const int decimals = static_cast<int>(d.digits.size()) - d.exponent;
    if (decimals > 0) {
        s += decimalPoint();
        for (int i = 0; i < decimals; ++i)
            s += QChar(digitAt(d, d.exponent + i));
    }
    return s;
}

bool ReadNumber(const QString& text, double* out)
{
    const QString t = text.trimmed();
    std::string ascii;
    qsizetype i = 0;
    const qsizetype n = t.size();
    // A leading plus is dropped because from_chars does not accept one.
    if (i < n && (t[i] == u'+' || t[i] == u'-')) {
        if (t[i] == u'-')
            ascii += '-';
        ++i;
    }
    int mantissaDigits = 0;
    for (; i < n && isDigit(t[i]); ++i, ++mantissaDigits)
        ascii += char(t[i].unicode());
    if (i < n && (t[i] == u'.' || t[i] == u',')) {
        ascii += '.';
        for (++i; i < n && isDigit(t[i]); ++i, ++mantissaDigits)
            ascii += char(t[i].unicode());
    }
    if (mantissaDigits == 0)
        return false;
    if (i < n && (t[i] == u'e' || t[i] == u'E')) {
        ascii += 'e';
        ++i;
        if (i < n && (t[i] == u'+' || t[i] == u'-'))
            ascii += char(t[i++].unicode());
        int exponentDigits = 0;
        for (; i < n && isDigit(t[i]); ++i, ++exponentDigits)
            ascii += char(t[i].unicode());
        if (exponentDigits == 0)
            return false;
    }
    // Anything left over refuses the text: "1,234.5" stops at the point, its comma already taken
    // as the separator.
    if (i != n)
        return false;

    double value = 0;
    const auto result = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
    if (result.ec != std::errc() || result.ptr != ascii.data() + ascii.size() || !std::isfinite(value))
        return false;
    *out = value;
    return true;
}

bool ReadInteger(const QString& text, int* out)
{
    bool negative = false;
    const QString trimmed = text.trimmed();
    const QStringView body = splitSign(trimmed, &negative);
    if (body.isEmpty())
        return false;
    // Collected as a magnitude in 64 bits; the limit is 2^31 for negatives.
    const int64_t limit = negative ? int64_t(1) << 31 : std::numeric_limits<int>::max();
    int64_t magnitude = 0;
    for (QChar c : body) {
        if (!isDigit(c))
            return false;
        magnitude = magnitude * 10 + (c.unicode() - u'0');
        // Checked at each digit, so the 64-bit product cannot overflow however long the text is.
        if (magnitude > limit)
            return false;
    }
    *out = static_cast<int>(negative ? -magnitude : magnitude);
    return true;
}

bool ReadIntegerOrHex(const QString& text, int* out)
{
    bool negative = false;
    const QString trimmed = text.trimmed();
    const QStringView body = splitSign(trimmed, &negative);
    if (!body.startsWith(u"0x", Qt::CaseInsensitive))
        return ReadInteger(text, out);
    const QStringView hex = body.mid(2);
    if (hex.isEmpty())
        return false;
    uint64_t bits = 0;
    for (QChar c : hex) {
        const char16_t u = c.unicode();
        int nibble = 0;
        if (u >= u'0' && u <= u'9')
            nibble = u - u'0';
        else if (u >= u'a' && u <= u'f')
            nibble = u - u'a' + 10;
        else if (u >= u'A' && u <= u'F')
            nibble = u - u'A' + 10;
        else
            return false;
        bits = bits << 4 | uint64_t(nibble);
        if (bits > 0xFFFFFFFFu)
            return false;
    }
    // The 32 bits are read as two's complement, so 0xFFFFFFFF is -1. Negating unsigned avoids
    // signed overflow for 0x80000000.
    const auto pattern = static_cast<uint32_t>(bits);
    *out = static_cast<int>(negative ? 0u - pattern : pattern);
    return true;
}
