#pragma once

#include <cstddef>
#include <cstdint>

namespace tabulith {

// The benchmark replaces the global operator new and delete with versions
// that keep count of the heap memory they hand out, measured as
// malloc_usable_size of each block (what the allocator really reserves for
// it, minus its own header). Only memory taken through operator new is
// seen; malloc calls of the C library (stdio buffers and the like) are not.
// The benchmark process has one thread, so the counters are plain.
struct HeapCounters {
  size_t liveBytes = 0;  // handed out and not yet given back
  size_t peakBytes = 0;  // the highest liveBytes since the last resetHeapPeak()
  uint64_t allocations = 0;
};

const HeapCounters& heapCounters();
// Starts a new high-water mark at the present live size.
void resetHeapPeak();

}  // namespace tabulith
