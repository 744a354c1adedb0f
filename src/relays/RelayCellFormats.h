#pragma once

#include <QString>

// The texts of the relay windows' result cells: a value, and its deviation
// from the setting in brackets when it reads other than 0.00, each in the
// format of what it measures.
namespace RelayCellFormats {

struct Format {
    int decimals;
    int significant;
};

// A voltage or a frequency with 2 decimals, a current with 3 (r: 0 U, 1 I,
// 2 f).
constexpr int valueDecimals(int r)
{
    return r == 1 ? 3 : 2;
}
constexpr Format value(int r)
{
    return {valueDecimals(r), 5};
}
// The return ratio drop-out / pick-up.
inline constexpr Format Ratio{3, 5};
// A time in seconds.
inline constexpr Format Time{4, 6};

// "value (deviation)", or the value alone when the deviation reads 0.00.
QString cell(double value, double deviation, Format format);
QString cell(double value, double deviation, int decimals, int significant);
// Whether a deviation has a bracket: not when it reads 0.00 at the two
// decimals it is shown with (600 ticks of 0.0001 s is not the double 0.06,
// and its few 1e-14 % are no deviation to show).
bool showsDeviation(double deviation);

} // namespace RelayCellFormats
