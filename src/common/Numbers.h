#pragma once

#include <QString>

// Numbers as the Windows program shows and stores them: the user's decimal
// separator (QLocale()), no thousands separator, ASCII digits, '-' for minus,
// rounding half away from zero on the exact value of the double.

// FloatToStrF(value, ffFixed, precision, digits): `digits` decimals, the value
// first rounded to at most `precision` significant digits (so a small precision
// shows zeros in the last places, 123.456 with (4, 2) is "123.50"). A value
// with more integer digits than `precision` is shown in scientific form with
// `precision` significant digits ("1.2E+5"). precision is taken in 1..18,
// digits in 0..18. NaN is "NAN", infinities "INF" and "-INF"; a value that
// rounds to zero has no sign.
QString FormatFixed(double value, int precision, int digits);

// FloatToStr: 15 significant digits, trailing zeros dropped, scientific form
// ("1.5E20", "1E-6") when the decimal exponent is below -5 or above 14.
QString FormatGeneral(double value);

// Reads a decimal number: optional sign, digits with '.' or ',' as the decimal
// separator, optional exponent, surrounding white space. Refuses empty text,
// NaN and infinity words, hex forms, thousands separators, trailing garbage
// and values outside the range of a double. *out is set only on success.
bool ReadNumber(const QString& text, double* out);

// Reads a signed 32-bit decimal integer (optional sign, surrounding white
// space); refuses anything else, overflow included. *out is set only on success.
bool ReadInteger(const QString& text, int* out);

// As ReadInteger, and also "0x"/"0X" hex of up to 32 bits, which is taken as
// the bit pattern of the integer ("0xFFFFFFFF" is -1), as the Windows program's
// profile reading did.
bool ReadIntegerOrHex(const QString& text, int* out);
