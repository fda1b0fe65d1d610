#include "testregistry.h"
#include "util/memory.h"

#include <QTest>

#include <algorithm>
#include <mutex>
#include <thread>
#include <vector>

class TestMemory : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Shares up to "together" run side by side within it; a larger one
    // runs only alone, and is neither refused nor starved by the small
    // ones that keep coming; one beyond the whole budget is refused.
    void sharesRunTogetherOrAlone()
    {
        constexpr qint64 total = 100;
        constexpr qint64 together = 40;
        MemoryBudget budget(total, together);
        QVERIFY(!budget.acquire(total + 1));

        std::mutex mutex;
        qint64 held = 0;
        int holders = 0;
        QStringList faults;
        int done = 0;
        // Each thread takes its shares in turn; between taking and giving
        // back, what is held by all is checked.
        auto work = [&](const std::vector<qint64> &shares) {
            for (const qint64 bytes : shares) {
                if (!budget.acquire(bytes)) {
                    const std::lock_guard<std::mutex> lock(mutex);
                    faults << QStringLiteral("%1 refused").arg(bytes);
                    continue;
                }
                {
                    const std::lock_guard<std::mutex> lock(mutex);
                    held += bytes;
                    ++holders;
                    if (holders > 1 && held > together)
                        faults << QStringLiteral("%1 held by %2 shares").arg(held).arg(holders);
                }
                std::this_thread::yield();
                {
                    const std::lock_guard<std::mutex> lock(mutex);
                    held -= bytes;
                    --holders;
                    ++done;
                }
                budget.release(bytes);
            }
        };
        const std::vector<qint64> small{ 10, 25, 5, 30, 15, 20, 40, 1 };
        const std::vector<qint64> mixed{ 60, 10, 100, 35, 70, 5 };
        std::vector<std::thread> threads;
        for (int round = 0; round < 50; ++round) {
            threads.emplace_back(work, small);
            threads.emplace_back(work, mixed);
            threads.emplace_back(work, small);
        }
        for (std::thread &thread : threads)
            thread.join();
        QVERIFY2(faults.isEmpty(), qPrintable(faults.mid(0, 5).join(QLatin1String("; "))));
        QCOMPARE(done, 50 * int(small.size() * 2 + mixed.size()));
        // Everything was given back: the whole budget can be taken again.
        QVERIFY(budget.acquire(total));
        budget.release(total);
    }
};

QUILLORA_TEST_CLASS(TestMemory)
#include "tst_memory.moc"
