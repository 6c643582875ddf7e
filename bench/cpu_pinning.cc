/*
 * Picks one CPU for the measured programs and moves the calling thread onto it or onto the other
 * allowed ones.
 */
#include "cpu_pinning.h"

namespace tabulith {

CpuPinning::CpuPinning(bool pin) {
  CPU_ZERO(&all_);
  if (!pin || ::sched_getaffinity(0, sizeof all_, &all_) != 0 || CPU_COUNT(&all_) < 2) return;
  const int cpu = ::sched_getcpu();
  if (cpu >= 0 && cpu < CPU_SETSIZE && CPU_ISSET(static_cast<size_t>(cpu), &all_)) measured_ = cpu;
}

bool CpuPinning::pinMeasured() const {
  if (measured_ < 0) return true;
  cpu_set_t set;
  CPU_ZERO(&set);
  CPU_SET(static_cast<size_t>(measured_), &set);
  return ::sched_setaffinity(0, sizeof set, &set) == 0;
}

bool CpuPinning::pinHelper() const {
  if (measured_ < 0) return true;
  // With CPUs 0 to 3 allowed and 2 measured, this leaves 0, 1 and 3; the constructor's minimum of
  // two keeps the set from being empty.
  cpu_set_t set = all_;
  CPU_CLR(static_cast<size_t>(measured_), &set);
  return ::sched_setaffinity(0, sizeof set, &set) == 0;
}

}  // namespace tabulith
