#include "app/ProgramMemory.h"

#include <cstdlib> // (defines __GLIBC__ with the C library)

#if defined(__GLIBC__)
#include <malloc.h>
#endif

bool SetProgramMemoryUse()
{
#if defined(__GLIBC__)
    // Setting either threshold also stops the allocator from moving them
    // itself: the mapping threshold is set to the highest value it would
    // reach on its own.
    return mallopt(M_MMAP_THRESHOLD, 32 << 20) == 1 && mallopt(M_TRIM_THRESHOLD, 64 << 20) == 1;
#else
    return false;
#endif
}
