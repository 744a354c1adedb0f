#include "platform/MemoryPolicy.h"

#include <malloc.h>

void holdLargeBlocksMapped()
{
    // Setting the threshold at all turns glibc's moving of it off.
    mallopt(M_MMAP_THRESHOLD, 4 << 20);
}

void touchPages(void* data, size_t bytes)
{
    constexpr size_t Page = 4096;
    auto* const p = static_cast<volatile unsigned char*>(data);
    for (size_t i = 0; i < bytes; i += Page)
        p[i] = 0;
    if (bytes > 0)
        p[bytes - 1] = 0;
}
