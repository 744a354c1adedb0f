#pragma once

#include <vector>

// The column widths of the result grids: the number column half as wide as
// each of the others, the client width shared out by that rule less the grid
// line per column, rounded half away from zero. The protocols' tables
// follow the same widths.
std::vector<int> gridColumnWidths(int clientWidth, int columns, int lineWidth);
