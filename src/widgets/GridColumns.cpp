/*
 * Divides a width into 2 * columns - 1 parts, one for the first column: 500 over 3 columns without
 * lines gives 100, 200, 200.
 */
#include "widgets/GridColumns.h"

#include <cmath>

std::vector<int> gridColumnWidths(int clientWidth, int columns, int lineWidth)
{
    std::vector<int> widths;
    if (columns <= 0)
        return widths;
    const double parts = 2.0 * columns - 1.0;
    for (int col = 0; col < columns; ++col) {
        const double share = (col == 0 ? 1.0 : 2.0) * clientWidth / parts - lineWidth;
        widths.push_back(int(std::round(share)));
    }
    return widths;
}
