#include "util/memory.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

void keepLargeBuffersForReuse()
{
#if defined(__GLIBC__)
    // Blocks up to 256 MB come from the heap, and the heap is only trimmed
    // when 512 MB lie free at its top.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 512 * 1024 * 1024);
#endif
}

bool MemoryBudget::acquire(qint64 bytes)
{
    if (bytes > m_total)
        return false;
    std::unique_lock<std::mutex> lock(m_mutex);
    m_freed.wait(lock, [&] { return m_used + bytes <= m_total; });
    m_used += bytes;
    return true;
}

void MemoryBudget::release(qint64 bytes)
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_used -= bytes;
    }
    m_freed.notify_all();
}
