#pragma once

#include <QObject>

#include <functional>

/*
 * Each subsystem's tests are one executable made of several QtTest classes.
 * A test source registers its class with QUILLORA_TEST_CLASS(Class); the
 * shared main runs every registered class (or those named with -class).
 */
namespace TestRegistry {
using Factory = std::function<QObject *()>;
bool add(const char *name, Factory factory);
/** Notes the test function (and data row) running now as one that root cannot run; see QUILLORA_SKIP_AS_ROOT. */
void noteSkippedAsRoot();
} // namespace TestRegistry

#define QUILLORA_TEST_CLASS(Class)                                                                                     \
    static const bool registered_##Class = TestRegistry::add(#Class, [] { return new Class; });

/*
 * Skips a test of what file permissions forbid, which root (who reads and
 * removes any file) cannot run. The runner writes the functions that
 * skipped so into the file named by $QUILLORA_SKIPPED_AS_ROOT, and the
 * suite runs exactly those again as an unprivileged user
 * (tests/unprivileged.sh): a new such test needs no list.
 */
#define QUILLORA_SKIP_AS_ROOT(why)                                                                                     \
    do {                                                                                                               \
        TestRegistry::noteSkippedAsRoot();                                                                             \
        QSKIP(why);                                                                                                    \
    } while (false)
