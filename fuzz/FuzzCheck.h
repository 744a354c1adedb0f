#pragma once

#include <cstdio>
#include <cstdlib>

// A broken promise of the code under fuzzing: libFuzzer keeps the input.
#define CHECK(condition)                                                                \
    do {                                                                                \
        if (!(condition)) {                                                             \
            std::fprintf(stderr, "check failed: %s (line %d)\n", #condition, __LINE__); \
            std::abort();                                                               \
        }                                                                               \
    } while (false)
