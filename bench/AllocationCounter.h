// Counts the heap allocations of the whole process (every thread, the GL driver's too) by standing
// in front of the C library's allocator. Not available under the sanitizers, which bring their own.
#pragma once

#include <cstdint>

namespace Bench
{

// False when the counter cannot see allocations in this build (sanitizer builds).
bool allocationCounting();
// Allocation calls (malloc, calloc, realloc, the aligned forms, and so operator new) so far.
uint64_t allocationCount();

} // namespace Bench
