/*
 * Replaces the global operator new and delete and, where the C allocator can be replaced, its
 * allocating functions too. Each replacement first reports to noteAllocation, which adds to a
 * per-thread total while that thread's flag is on, and then gets the memory from a route that does
 * not report again. An AllocationCounter holds no tally of its own: it remembers the total and the
 * flag at its start, and its count is the difference. Scopes on one thread must therefore close in
 * the reverse order of opening.
 */
#include "support/AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace
{
thread_local bool counting = false;
// Never reset; open scopes subtract their own starting value, so resetting it would spoil their
// counts.
thread_local std::size_t allocations = 0;
std::atomic<AllocationCounter::Observer> observer { nullptr };

void noteAllocation() noexcept
{
    if (! counting)
        return;

    ++allocations;

    // Acquire pairs with the release store in setObserver. The pointer is shared by all threads,
    // unlike the flag and the total.
    if (auto* observe = observer.load (std::memory_order_acquire))
    {
        // The observer may allocate. With the flag left on, that request would come back here and
        // call the observer again without end.
        counting = false;
        observe();
        counting = true;
    }
}
} // namespace

#if SIBILIX_COUNTS_C_HEAP_USE
// The C library's own entry points, which the counting versions below hand on to.
extern "C"
{
void* __libc_malloc (std::size_t);
void* __libc_calloc (std::size_t, std::size_t);
void* __libc_realloc (void*, std::size_t);
void* __libc_memalign (std::size_t, std::size_t);

void* malloc (std::size_t size) noexcept
{
    noteAllocation();
    return __libc_malloc (size);
}

void* calloc (std::size_t count, std::size_t size) noexcept
{
    noteAllocation();
    return __libc_calloc (count, size);
}

void* realloc (void* p, std::size_t size) noexcept
{
    // One request per call, even when the block shrinks or stays in place.
    noteAllocation();
    return __libc_realloc (p, size);
}

void* memalign (std::size_t alignment, std::size_t size) noexcept
{
    noteAllocation();
    return __libc_memalign (alignment, size);
}

void* aligned_alloc (std::size_t alignment, std::size_t size) noexcept
{
    noteAllocation();
    return __libc_memalign (alignment, size);
}

int posix_memalign (void** result, std::size_t alignment, std::size_t size) noexcept
{
    noteAllocation();
    *result = __libc_memalign (alignment, size);
    // The result is an error code, and a null block for size 0 still counts as success.
    return *result != nullptr || size == 0 ? 0 : 12; // ENOMEM
}
}
#endif

namespace
{
// operator new counts once itself, so it takes the heap past the counting C entry points.
void* uncountedMalloc (std::size_t size) noexcept
{
#if SIBILIX_COUNTS_C_HEAP_USE
    return __libc_malloc (size);
#else
    return std::malloc (size);
#endif
}

void* uncountedAligned (std::size_t alignment, std::size_t size) noexcept
{
#if SIBILIX_COUNTS_C_HEAP_USE
    return __libc_memalign (alignment, size);
#else
    // aligned_alloc expects a size that is a multiple of the alignment, so it is rounded up: 100
    // bytes at alignment 64 become 163 / 64 * 64 = 128.
    return std::aligned_alloc (alignment, (size + alignment - 1) / alignment * alignment);
#endif
}

void* allocate (std::size_t size)
{
    noteAllocation();

    // operator new must return a non-null pointer even for size 0, while malloc (0) may return
    // null, which would look like failure here.
    if (auto* p = uncountedMalloc (size == 0 ? 1 : size))
        return p;

    throw std::bad_alloc();
}

void* allocateAligned (std::size_t size, std::align_val_t alignment)
{
    noteAllocation();

    if (auto* p = uncountedAligned (static_cast<std::size_t> (alignment), size == 0 ? 1 : size))
        return p;

    throw std::bad_alloc();
}
} // namespace

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    // Does not go through allocate, which throws; here a failure has to come back as null.
    noteAllocation();
    return uncountedMalloc (size == 0 ? 1 : size);
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    noteAllocation();
    return uncountedMalloc (size == 0 ? 1 : size);
}
void* operator new (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }
void* operator new[] (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }
// Every form can use free, because plain and aligned blocks alike come from the C allocator.
// Releases are not counted.
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, const std::nothrow_t&) noexcept { std::free (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept { std::free (p); }

// If an outer scope opens at total 10 and an inner one at 13, two more requests make the inner
// count 2 and the outer 5.
AllocationCounter::AllocationCounter() : startCount (allocations), wasCounting (counting)
{
    counting = true;
}

// Puts back the earlier flag rather than false, so that an enclosing scope goes on counting.
AllocationCounter::~AllocationCounter() { counting = wasCounting; }

// Reads the calling thread's total, so it is meaningful only on the thread that opened the scope.
std::size_t AllocationCounter::count() const { return allocations - startCount; }

void AllocationCounter::setObserver (Observer newObserver) noexcept { observer.store (newObserver, std::memory_order_release); }
