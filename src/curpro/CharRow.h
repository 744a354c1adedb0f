#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <vector>

// One point of a table characteristic: X the current in A, Y the time in s.
struct TCharPoint {
    double X = 0;
    double Y = 0;
};

// One time-current characteristic of the current-protection module.
struct TCharRow {
    // 0..12, the index of its caption in characteristicCaptions().
    int Type = 0;
    // Pick-up current Iуст, A.
    double I = 0;
    // Time setting Tуст, s: the multiplier of the inverse types, the delay of
    // the definite-time type, the time of a table without points.
    double T = 0;
    // A, B, P, Q, K1, K2; only types 9, 10 and 11 read them.
    std::array<double, 6> k{};
    // The points of a table characteristic (type 12) in the order entered;
    // never sorted, since the table rule reads them in this order.
    std::vector<TCharPoint> Points;

    double GetPointX(int n) const { return Points[static_cast<size_t>(n)].X; }
    double GetPointY(int n) const { return Points[static_cast<size_t>(n)].Y; }
};

// The characteristics of the window, in grid order.
using TCharList = std::vector<TCharRow>;

namespace CharType {
inline constexpr int MrzsIII = 9;
inline constexpr int Inverse = 10;
inline constexpr int I2T = 11;
inline constexpr int Table = 12;
inline constexpr int Count = 13;
} // namespace CharType

// The built-in captions of the thirteen types, in list order.
const QStringList& characteristicCaptions();

// The trip time in s of one characteristic at a current in A. Below the
// pick-up current, and wherever the formula has no finite value or a
// negative one, the protection is taken not to trip within tmax: the result
// is exactly tmax. A formula value above tmax is passed on as it is. Pure:
// it allocates nothing.
double tripTime(const TCharRow& row, double current, double tmax);

// A new characteristic of a type as the add button makes it: on an empty
// list Is = 1 A and T = 1 s, else 1 A above the last one with its T; the
// coefficients its formula needs start at 1.
TCharRow newCharacteristic(int type, const TCharList& list);
