#pragma once

#include <cstddef>

// Where the C allocator can be replaced (glibc, no sanitizer owning it), the counter also sees
// malloc, calloc, realloc and the aligned allocations behind juce::HeapBlock and juce::Array.
#if defined(__GLIBC__) && ! defined(__SANITIZE_ADDRESS__) && ! defined(__SANITIZE_THREAD__)
#define SIBILIX_COUNTS_C_HEAP_USE 1
#else
#define SIBILIX_COUNTS_C_HEAP_USE 0
#endif

// Counts the heap requests made on the calling thread while a scope is open: every operator
// new and, where it can be replaced, every C allocator call. The replacements live in
// AllocationCounter.cpp, a library that every test program links.
class AllocationCounter
{
public:
    AllocationCounter();
    ~AllocationCounter();

    std::size_t count() const;

    // False where only operator new is seen (sanitizer builds, other C libraries).
    static constexpr bool seesCAllocations() { return SIBILIX_COUNTS_C_HEAP_USE != 0; }

    // Runs on the allocating thread for every request counted, with counting paused, so that a
    // test can find out who made it. One for the whole program; nullptr removes it.
    using Observer = void (*)();
    static void setObserver (Observer) noexcept;

    AllocationCounter (const AllocationCounter&) = delete;
    AllocationCounter& operator= (const AllocationCounter&) = delete;

private:
    std::size_t startCount;
    bool wasCounting;
};
