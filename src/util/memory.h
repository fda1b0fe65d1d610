#pragma once

/**
 * Has the allocator map every block of 1 MB and more on its own and give it
 * back to the system when it is freed. A build converts photos of tens of
 * megabytes one after the other on several threads; kept in the threads'
 * heaps, each heap would hold on to the largest photo it ever converted,
 * and the process would hold far more than the memory budget of the photos
 * in flight. (Fresh pages cost a page fault each, about 2 ms per
 * megapixel, which the build's benchmark counts.) Call once at program
 * start.
 */
void returnLargeBuffersAtOnce();

#include <QtGlobal>

#include <condition_variable>
#include <mutex>

/**
 * A number of bytes that work running on several threads shares: each
 * piece of work takes its share before it starts and gives it back when it
 * ends, waiting while the others hold too much. So parallel work never
 * needs more memory together than the budget, however many cores there are.
 * Shares up to together run side by side; a larger one (up to total) waits
 * until it is the only one, and the others wait for it: the peak stays at
 * together, or at one large share alone.
 */
class MemoryBudget
{
public:
    explicit MemoryBudget(qint64 total) : m_total(total), m_together(total) { }
    MemoryBudget(qint64 total, qint64 together) : m_total(total), m_together(qMin(together, total)) { }

    qint64 total() const { return m_total; }
    /** Takes bytes, waiting until that much is free; false (nothing taken) when bytes exceed the whole budget. */
    bool acquire(qint64 bytes);
    void release(qint64 bytes);

    /** Holds a share for the life of the scope. */
    class Share
    {
    public:
        Share(MemoryBudget &budget, qint64 bytes) : m_budget(budget), m_bytes(bytes) { }
        ~Share() { m_budget.release(m_bytes); }
        Share(const Share &) = delete;
        Share &operator=(const Share &) = delete;

    private:
        MemoryBudget &m_budget;
        qint64 m_bytes;
    };

private:
    const qint64 m_total;
    const qint64 m_together;
    qint64 m_used = 0;
    int m_waitingAlone = 0;
    std::mutex m_mutex;
    std::condition_variable m_freed;
};
