#pragma once

/**
 * Lets the allocator keep large freed blocks for reuse instead of returning
 * them to the system at once: photos of tens of megabytes are decoded one
 * after the other, and a fresh mapping for each costs page faults on every
 * page (about 2 ms per megapixel). Call once at program start.
 */
void keepLargeBuffersForReuse();

#include <QtGlobal>

#include <condition_variable>
#include <mutex>

/**
 * A number of bytes that work running on several threads shares: each
 * piece of work takes its share before it starts and gives it back when it
 * ends, waiting while the others hold too much. So parallel work never
 * needs more memory together than the budget, however many cores there are.
 */
class MemoryBudget
{
public:
    explicit MemoryBudget(qint64 total) : m_total(total) { }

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
    qint64 m_used = 0;
    std::mutex m_mutex;
    std::condition_variable m_freed;
};
