#pragma once

#include <cstddef>
#include <cstdint>

#include <sys/mman.h>

// Asks for a large array's storage on large pages before it is first
// written: ten million values then fault in as about forty pages instead of
// twenty thousand, and on a machine where a page fault is dear that is most
// of the time spent filling them. Only a hint; where it is refused, the
// array lives on ordinary pages.
inline void adviseLargePages(const void* data, size_t bytes)
{
#ifdef MADV_HUGEPAGE
    constexpr uintptr_t Large = uintptr_t(2) << 20;
    const uintptr_t begin = (reinterpret_cast<uintptr_t>(data) + Large - 1) & ~(Large - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(data) + bytes) & ~(Large - 1);
    if (end > begin)
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
    (void)data;
    (void)bytes;
#endif
}
