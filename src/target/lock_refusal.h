#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "base/text.h"
#include "target/lock_holder.h"

namespace tabulith {

// Why a write or a locked read did not happen: another program held a
// range lock over the bytes, through the whole wait or until something
// ended the wait.
struct LockRefusal {
  bool ended = false;                  // the wait was ended before its limit
  std::chrono::milliseconds limit{0};  // how long the wait could last
  std::optional<LockHolder> holder;    // who held the lock, when the system says

  // " (process 42, \"python3\")" for a holder that is known, else "".
  std::string holderText() const;
  // One line for standard error naming the file `name` (escaped here):
  //   tabulith: DUNE2.EXE is locked by another program (process 42,
  //   "python3"): gave up after 3 seconds; nothing written
  // and "nothing read" for a reader.
  std::string report(const Text& name, bool writing) const;
};

}  // namespace tabulith
