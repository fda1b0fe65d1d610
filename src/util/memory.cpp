#include "util/memory.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

void returnLargeBuffersAtOnce()
{
#if defined(__GLIBC__)
    // A fixed threshold: the allocator no longer raises it as large blocks
    // are freed, which would keep them in a heap again.
    mallopt(M_MMAP_THRESHOLD, 1024 * 1024);
#endif
}

bool MemoryBudget::acquire(qint64 bytes)
{
    if (bytes > m_total)
        return false;
    std::unique_lock<std::mutex> lock(m_mutex);
    // A share that must run alone goes first once the others are done:
    // no new share starts while it waits.
    if (bytes > m_together) {
        ++m_waitingAlone;
        m_freed.wait(lock, [&] { return m_used == 0; });
        --m_waitingAlone;
    } else {
        m_freed.wait(lock, [&] { return m_waitingAlone == 0 && m_used + bytes <= m_together; });
    }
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
