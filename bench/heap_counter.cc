/*
 * Replaces the global operator new and delete so that heap use through them is counted in one
 * HeapCounters. The forms of new end in take and those of delete in give, which add and subtract
 * the same measure of a block, keeping the live figure in balance. Memory taken by calling malloc
 * directly is not counted.
 */
#include "heap_counter.h"

#include <malloc.h>

#include <cstdlib>
#include <new>

namespace tabulith {
namespace {

HeapCounters counters;

void* take(size_t size, size_t alignment) {
  // malloc(0) may return null, which would pass for a lack of memory, while operator new must give
  // a real block even for size zero.
  if (size == 0) size = 1;
  void* block = nullptr;
  // The forms without an alignment pass 0 and so take this branch.
  if (alignment <= alignof(std::max_align_t)) {
    block = std::malloc(size);
  } else {
    // aligned_alloc is given a multiple of the alignment: 100 bytes at 64 become 163 / 64 * 64 =
    // 128.
    size_t rounded = (size + alignment - 1) / alignment * alignment;
    block = std::aligned_alloc(alignment, rounded);
  }
  if (block == nullptr) return nullptr;
  // The usable size can exceed the request, but give can ask for it again from the pointer alone,
  // so no size has to be stored.
  counters.liveBytes += malloc_usable_size(block);
  ++counters.allocations;
  if (counters.liveBytes > counters.peakBytes) counters.peakBytes = counters.liveBytes;
  return block;
}

void* takeOrThrow(size_t size, size_t alignment) {
  void* block = take(size, alignment);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}

void give(void* block) noexcept {
  if (block == nullptr) return;
  // The size must be asked for before free, after which the block may no longer be examined.
  counters.liveBytes -= malloc_usable_size(block);
  std::free(block);
}

}  // namespace

const HeapCounters& heapCounters() { return counters; }

// The peak restarts from what is live now: with 300 bytes live and a peak of 900 it becomes 300,
// and a further block of 200 usable bytes makes it 500.
void resetHeapPeak() { counters.peakBytes = counters.liveBytes; }

}  // namespace tabulith

// The replaceable global allocation functions, all routed through the
// counters above.
void* operator new(size_t size) { return tabulith::takeOrThrow(size, 0); }
void* operator new[](size_t size) { return tabulith::takeOrThrow(size, 0); }
// The nothrow forms call take directly, so a failure comes back as null and not as an exception.
void* operator new(size_t size, const std::nothrow_t&) noexcept { return tabulith::take(size, 0); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return tabulith::take(size, 0); }
void* operator new(size_t size, std::align_val_t alignment) {
  return tabulith::takeOrThrow(size, static_cast<size_t>(alignment));
}
void* operator new[](size_t size, std::align_val_t alignment) {
  return tabulith::takeOrThrow(size, static_cast<size_t>(alignment));
}
void* operator new(size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return tabulith::take(size, static_cast<size_t>(alignment));
}
void* operator new[](size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return tabulith::take(size, static_cast<size_t>(alignment));
}

// free accepts blocks from both malloc and aligned_alloc, so the size and alignment arguments of
// the forms below can be ignored.
void operator delete(void* block) noexcept { tabulith::give(block); }
void operator delete[](void* block) noexcept { tabulith::give(block); }
void operator delete(void* block, size_t) noexcept { tabulith::give(block); }
void operator delete[](void* block, size_t) noexcept { tabulith::give(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { tabulith::give(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { tabulith::give(block); }
void operator delete(void* block, std::align_val_t) noexcept { tabulith::give(block); }
void operator delete[](void* block, std::align_val_t) noexcept { tabulith::give(block); }
void operator delete(void* block, size_t, std::align_val_t) noexcept { tabulith::give(block); }
void operator delete[](void* block, size_t, std::align_val_t) noexcept { tabulith::give(block); }
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept { tabulith::give(block); }
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept { tabulith::give(block); }
