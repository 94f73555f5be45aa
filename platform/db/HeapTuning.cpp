#include "platform/db/HeapTuning.h"

#include <cstdlib> // defines __GLIBC__ on glibc systems

#if defined(__GLIBC__)
#include <malloc.h>
#endif

void tuneHeapForDatasets()
{
#if defined(__GLIBC__)
    // Hand memory back only past 256 MiB free at the top of the heap. Setting it also stops glibc
    // from raising its mmap threshold dynamically, so large row arrays stay in the heap.
    mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
#endif
}

void keepLocalTimeZoneLoaded()
{
#if defined(__GLIBC__)
    if (!std::getenv("TZ"))
        ::setenv("TZ", ":/etc/localtime", 0);
#endif
}
