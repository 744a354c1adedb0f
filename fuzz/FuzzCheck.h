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

// Every fuzz target is one source file that includes this header, so the
// target's sanitizer defaults are defined here once (ASAN_OPTIONS still
// overrides them).
//
// quarantine_size_mb: freed memory is held back from reuse so that a use
// after free reads poisoned memory. The default holds 256 MB: with an input
// allocating a few hundred kilobytes, every allocation then comes from memory
// last touched hundreds of inputs ago, and page faults and cache misses took
// a third to a half of a setup file's run. 16 MB still holds the frees of
// dozens of inputs, far more than a use after free within one input needs.
extern "C" const char* __asan_default_options()
{
    return "quarantine_size_mb=16";
}
