#pragma once

#include <malloc.h>

#include <cstdint>
#include <fstream>
#include <string>

// The program's memory as the kernel counts it, which a busy machine does
// not change: what it holds now, and the most it held since the last reset.

// A figure of /proc/self/status in bytes (VmHWM, VmRSS); -1 when absent.
inline int64_t statusBytes(const std::string& name)
{
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        int64_t kb = 0;
        if (key == name + ":" && status >> kb)
            return kb * 1024;
        status.ignore(1 << 16, '\n');
    }
    return -1;
}

// The peak resident memory (VmHWM) in bytes, and its reset to what the
// program holds now.
inline int64_t peakMemory()
{
    return statusBytes("VmHWM");
}

inline void resetPeakMemory()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

// The resident memory once what the allocator keeps free is handed back:
// what the program holds.
inline int64_t heldMemory()
{
    malloc_trim(0);
    return statusBytes("VmRSS");
}
