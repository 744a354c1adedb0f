#pragma once

#include <cstdint>

// The arithmetic of the relay modules' results: a measured value's
// deviation from its setting, a time from the test set's ticks, and the
// averages over the test rows.
namespace RelayResultMath {

// (value - setting) x 100 / setting; 0 when the setting is 0. Kept as
// computed, for the cells and the averages alike.
double deviation(double value, double setting);
// Seconds of a count of device ticks (a difference of two ticks taken
// across a wrap of the counter).
double ticksSeconds(uint32_t ticks, double timeFactor);

// The mean of a result column over the test rows and the mean of its
// deviations.
struct Mean {
    double value = 0.0;
    double deviation = 0.0;
};

// The mean of column over rows firstRow .. firstRow + rows - 1 of a result
// table and its deviations table.
template <int Rows, int Columns>
Mean columnMean(const double (&values)[Rows][Columns], const double (&deviations)[Rows][Columns], int column,
                int rows, int firstRow = 0)
{
    Mean m;
    for (int i = firstRow; i < firstRow + rows; ++i) {
        m.value += values[i][column];
        m.deviation += deviations[i][column];
    }
    m.value /= rows;
    m.deviation /= rows;
    return m;
}

} // namespace RelayResultMath
