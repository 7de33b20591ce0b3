/*
 * Puts counting versions of the allocation functions in front of the C library's, so that a caller
 * can read the total before and after some work and take the difference. Each replacement adds one
 * to a shared atomic counter and passes its arguments to a __libc_ function. Nothing here replaces
 * free, so the total only grows and blocks go back to the allocator that made them. Under a
 * sanitizer the replacements are left out, the count stays 0 and allocationCounting returns false.
 */
#include "AllocationCounter.h"

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <malloc.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define DADEZ_BENCH_NO_ALLOCATION_COUNT 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define DADEZ_BENCH_NO_ALLOCATION_COUNT 1
#endif

namespace
{
// Constant-initialised, so allocations made by other files' static constructors already find a
// valid counter.
std::atomic<uint64_t> sAllocations{0};
}

namespace Bench
{

uint64_t allocationCount()
{
    return sAllocations.load(std::memory_order_relaxed);
}

#ifdef DADEZ_BENCH_NO_ALLOCATION_COUNT
bool allocationCounting()
{
    return false;
}
#else
bool allocationCounting()
{
    return true;
}
#endif

} // namespace Bench

#ifndef DADEZ_BENCH_NO_ALLOCATION_COUNT
// The C library's own entry points; the definitions below replace the public names for the whole
// process (the executable's symbols come first), count the call and hand it on.
extern "C"
{
    // Calling malloc from its own replacement would recurse without end; these names reach the
    // allocator directly.
    void* __libc_malloc(size_t size);
    void* __libc_calloc(size_t count, size_t size);
    void* __libc_realloc(void* pointer, size_t size);
    void* __libc_memalign(size_t alignment, size_t size);

    void* malloc(size_t size) noexcept
    {
        sAllocations.fetch_add(1, std::memory_order_relaxed);
        return __libc_malloc(size);
    }

    void* calloc(size_t count, size_t size) noexcept
    {
        sAllocations.fetch_add(1, std::memory_order_relaxed);
        return __libc_calloc(count, size);
    }

    void* realloc(void* pointer, size_t size) noexcept
    {
        sAllocations.fetch_add(1, std::memory_order_relaxed);
        return __libc_realloc(pointer, size);
    }

    void* memalign(size_t alignment, size_t size) noexcept
    {
        sAllocations.fetch_add(1, std::memory_order_relaxed);
        return __libc_memalign(alignment, size);
    }

    void* aligned_alloc(size_t alignment, size_t size) noexcept
    {
        sAllocations.fetch_add(1, std::memory_order_relaxed);
        return __libc_memalign(alignment, size);
    }

    int posix_memalign(void** out, size_t alignment, size_t size) noexcept
    {
        // Zero fails the first test and 24 the second (24 & 23 is 16), while 64 passes; a rejected
        // call is not counted and leaves *out alone.
        if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0)
            return EINVAL;
        sAllocations.fetch_add(1, std::memory_order_relaxed);
        void* pointer = __libc_memalign(alignment, size);
        if (pointer == nullptr)
            return ENOMEM;
        *out = pointer;
        return 0;
    }
}
#endif
