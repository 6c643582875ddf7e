#include "base/escaped.h"
#include "target/lock_holder.h"

namespace tabulith {

// The part of lock_holder.cc that Windows has too; the look-ups in /proc
// are POSIX's, and the Restart Manager's answer is windows_file.cc's.
std::string holderDescription(const LockHolder& holder) {
  std::string text = "process " + std::to_string(holder.pid);
  if (!holder.name.empty()) text += ", \"" + escaped(holder.name) + "\"";
  return text;
}

}  // namespace tabulith
