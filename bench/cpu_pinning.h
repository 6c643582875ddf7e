#pragma once

#include <sched.h>

namespace tabulith {

// The benchmark runs the programs it measures side by side (Tabulith, the
// floor, the peer) on one CPU, and its own helpers (the feeder, the runner
// of the peer sessions) on the others: so the programs compared meet the
// same neighbours on a shared machine (another guest's load, a busy
// hyperthread sibling) key by key, and the helpers stay out of their way.
class CpuPinning {
 public:
  // The CPUs the calling thread may run on now; the programs go on the
  // one it runs on at this moment. With `pin` false, a single CPU, or when
  // it cannot be told, nothing is pinned.
  explicit CpuPinning(bool pin = true);

  // The CPU of the measured programs, -1 when nothing is pinned.
  int measuredCpu() const { return measured_; }
  // The calling thread (and what it forks from now on) runs on the
  // measured CPU only, or on all the others. False if the system refused.
  bool pinMeasured() const;
  bool pinHelper() const;

 private:
  cpu_set_t all_;
  int measured_ = -1;
};

}  // namespace tabulith
