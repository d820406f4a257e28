#pragma once

// Counts every heap request made on the calling thread while a scope is open, including the
// C allocator calls behind juce::HeapBlock and juce::Array, which AllocationCounter (operator
// new only) does not see. It replaces the C allocator entry points of the program, so include
// it in exactly one file of a test program.

#include <cstddef>
#include <cstdlib>

#if defined(__GLIBC__) && ! defined(__SANITIZE_ADDRESS__) && ! defined(__SANITIZE_THREAD__)
 #define SIBILIX_COUNTS_C_HEAP_USE 1
#else
 #define SIBILIX_COUNTS_C_HEAP_USE 0
#endif

namespace
{
thread_local bool countingHeapUse = false;
thread_local std::size_t heapUses = 0;

inline void noteHeapUse() noexcept
{
    if (countingHeapUse)
        ++heapUses;
}
} // namespace

#if SIBILIX_COUNTS_C_HEAP_USE
extern "C"
{
void* __libc_malloc (std::size_t);
void* __libc_calloc (std::size_t, std::size_t);
void* __libc_realloc (void*, std::size_t);
void* __libc_memalign (std::size_t, std::size_t);

void* malloc (std::size_t size) noexcept { noteHeapUse(); return __libc_malloc (size); }
void* calloc (std::size_t count, std::size_t size) noexcept { noteHeapUse(); return __libc_calloc (count, size); }
void* realloc (void* p, std::size_t size) noexcept { noteHeapUse(); return __libc_realloc (p, size); }
void* memalign (std::size_t alignment, std::size_t size) noexcept { noteHeapUse(); return __libc_memalign (alignment, size); }
void* aligned_alloc (std::size_t alignment, std::size_t size) noexcept { noteHeapUse(); return __libc_memalign (alignment, size); }

int posix_memalign (void** result, std::size_t alignment, std::size_t size) noexcept
{
    noteHeapUse();
    *result = __libc_memalign (alignment, size);
    return *result != nullptr || size == 0 ? 0 : 12; // ENOMEM
}
}
#endif

class HeapUseCounter
{
public:
    HeapUseCounter() : startCount (heapUses), wasCounting (countingHeapUse) { countingHeapUse = true; }
    ~HeapUseCounter() { countingHeapUse = wasCounting; }

    std::size_t count() const { return heapUses - startCount; }

    // False where the C allocator cannot be replaced (sanitizer builds, other C libraries).
    static constexpr bool seesCAllocations() { return SIBILIX_COUNTS_C_HEAP_USE != 0; }

    HeapUseCounter (const HeapUseCounter&) = delete;
    HeapUseCounter& operator= (const HeapUseCounter&) = delete;

private:
    std::size_t startCount;
    bool wasCounting;
};
