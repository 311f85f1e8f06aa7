#include "AllocationCounter.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>

namespace {
std::atomic<uint64_t> gAllocations{0};

// The allocation chosen to fail: the size it has at least (0: none chosen), how many of that size
// still come before it, and whether it has failed.
std::atomic<size_t> gFailingSize{0};
std::atomic<uint64_t> gFailingAfter{0};
std::atomic<bool> gFailed{false};

// Whether an allocation of this size is the one chosen to fail.
[[maybe_unused]] bool Fails(size_t size)
{
  const size_t failing = gFailingSize.load(std::memory_order_relaxed);
  if (failing == 0 || size < failing)
    return false;
  uint64_t after = gFailingAfter.load(std::memory_order_relaxed);
  while (after > 0 && !gFailingAfter.compare_exchange_weak(after, after - 1))
  {
  }
  if (after > 0)
    return false;
  size_t chosen = failing;
  if (!gFailingSize.compare_exchange_strong(chosen, 0))
    return false;  // another thread's allocation took it
  gFailed = true;
  return true;
}
}  // namespace

namespace testing_support {
uint64_t AllocationCount()
{
  return gAllocations.load();
}

void FailAllocation(size_t size, uint64_t skipped)
{
  gFailed = false;
  gFailingAfter = skipped;
  gFailingSize = size > 0 ? size : 1;
}

void FailNoAllocation()
{
  gFailingSize = 0;
}

bool AllocationFailed()
{
  return gFailed;
}
}  // namespace testing_support

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
const bool testing_support::kAllocationsCanFail = false;
// The sanitizers own malloc; they offer a hook instead.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, size_t),
                                                         void (*)(const volatile void*));
namespace {
void OnMalloc(const volatile void*, size_t)
{
  gAllocations.fetch_add(1, std::memory_order_relaxed);
}
void OnFree(const volatile void*) {}
const int gHooksInstalled = __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree);
}  // namespace
#else
const bool testing_support::kAllocationsCanFail = true;
// Every allocation of the process passes through here on its way to the C library.
extern "C"
{
  void* __libc_malloc(size_t);
  void* __libc_calloc(size_t, size_t);
  void* __libc_realloc(void*, size_t);
  void __libc_free(void*);

  void* malloc(size_t size)
  {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    return Fails(size) ? nullptr : __libc_malloc(size);
  }
  void* calloc(size_t count, size_t size)
  {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    return Fails(count * size) ? nullptr : __libc_calloc(count, size);
  }
  void* realloc(void* block, size_t size)
  {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    return Fails(size) ? nullptr : __libc_realloc(block, size);
  }
  void free(void* block)
  {
    __libc_free(block);
  }
}
#endif
