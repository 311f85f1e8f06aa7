#pragma once
// Counts heap allocations made by this process (malloc, realloc, calloc and operator new), so a
// test can check that a stretch of audio-thread code allocates nothing; and makes one of them
// fail, as on a machine short of memory, so that a test can see a failed allocation reported.

#include <cstddef>
#include <cstdint>

namespace testing_support {
uint64_t AllocationCount();

// Whether allocations can be made to fail: not under the sanitizers, which own malloc.
extern const bool kAllocationsCanFail;
// Makes the allocation of at least size bytes that comes after skipped others of that size fail
// (malloc, calloc and realloc answer null, operator new throws std::bad_alloc); every other
// allocation succeeds. It stays chosen until it has failed or FailNoAllocation is called.
void FailAllocation(size_t size, uint64_t skipped = 0);
void FailNoAllocation();
// Whether the allocation FailAllocation chose has failed.
bool AllocationFailed();
}  // namespace testing_support
