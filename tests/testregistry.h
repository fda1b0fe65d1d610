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
} // namespace TestRegistry

#define QUILLORA_TEST_CLASS(Class)                                                                                     \
    static const bool registered_##Class = TestRegistry::add(#Class, [] { return new Class; });
