// The library headers every part of the program reads, precompiled once per
// target when the compiler is clang: parsing Qt's headers (QCustomPlot's
// header brings every Qt module it uses) is most of a file's compile time.
// GCC's precompiled headers are slower than parsing, so it parses as before;
// each file still includes what it uses, and a GCC build (the README's
// program build) checks that.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <qcustomplot.h>
