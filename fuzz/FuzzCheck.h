#pragma once

#include "common/ParallelFor.h"

#include <QHashSeed>

#include <cstdio>
#include <cstdlib>

#include <sys/personality.h>
#include <unistd.h>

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

// One seed repeats a run input for input only if the code under fuzzing
// takes the same path for the same input every time: libFuzzer keeps an
// input for the new paths it took, so a path that followed something else
// (which thread of parallelFor's pool took which piece, whether the pool was
// asleep; where in a hash table a key fell, which Qt seeds afresh in every
// process; the addresses memory was given at, which the system places
// anew in every process, and which decide where a pointer falls in a hash
// or which of two holders lets go of shared data last) would keep other
// inputs in every run, and every input after them would differ. So every
// target starts itself again without address randomisation, where the
// system lets it, runs its parallel work on its own thread and hashes with
// a fixed seed.
extern "C" int LLVMFuzzerInitialize(int*, char*** argv)
{
    const int persona = personality(0xffffffff);
    if (persona != -1 && (persona & ADDR_NO_RANDOMIZE) == 0 && personality(persona | ADDR_NO_RANDOMIZE) != -1) {
        execv("/proc/self/exe", *argv);
        personality(persona); // not started again: on as it is
    }
    parallel::keepToCallingThread();
    QHashSeed::setDeterministicGlobalSeed();
    return 0;
}
