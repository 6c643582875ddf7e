/*
 * Words a refused lock as one line for the user, joining the escaped file name, the holder when it
 * is known and the way the wait finished.
 */
#include "target/lock_refusal.h"

#include "base/escaped.h"
#include "base/message.h"

namespace tabulith {

namespace {

std::string durationText(std::chrono::milliseconds span) {
  const auto ms = span.count();
  // Seconds are used just for whole ones: 1500 gives "1500 ms", 3000 gives "3 seconds".
  if (ms % 1000 != 0) return std::to_string(ms) + " ms";
  return std::to_string(ms / 1000) + (ms == 1000 ? " second" : " seconds");
}

}  // namespace

std::string LockRefusal::holderText() const { return holder ? " (" + holderDescription(*holder) + ")" : ""; }

std::string LockRefusal::report(const Text& name, bool writing) const {
  std::string text =
      std::string(messagePrefix) + escaped(name.view()) + " is locked by another program" + holderText() + ": ";
  text += ended ? std::string("the wait was ended") : "gave up after " + durationText(limit);
  return text + (writing ? "; nothing written" : "; nothing read");
}

}  // namespace tabulith
