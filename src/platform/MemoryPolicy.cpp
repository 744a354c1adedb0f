#include "platform/MemoryPolicy.h"

#include <malloc.h>

void holdLargeBlocksMapped()
{
    // Setting the threshold at all turns glibc's moving of it off.
    mallopt(M_MMAP_THRESHOLD, 4 << 20);
}
