#include "util/memory.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

void KeepLargeBuffersForReuse()
{
#if defined(__GLIBC__)
    // Blocks up to 256 MB come from the heap, and the heap is only trimmed
    // when 512 MB lie free at its top.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 512 * 1024 * 1024);
#endif
}
