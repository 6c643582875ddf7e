#pragma once

#include <cstdint>

namespace tabulith {

// What became of a call that writes the file, or that reads it under a
// range lock.
enum class FileOutcome : uint8_t {
  done,
  // Another program held a lock over the bytes for the whole wait: nothing
  // was written or read, and the file goes on as it was.
  locked,
  // The wait for that lock was ended sooner (a signal, a key): the same.
  interrupted,
  // A file operation failed: the file's failure() says which, and ends its use.
  failed,
};

// A FileOutcome that must be looked at: true when done.
class [[nodiscard]] FileResult {
 public:
  constexpr FileResult(FileOutcome outcome) : outcome_(outcome) {}  // NOLINT: an outcome is a result
  constexpr FileOutcome outcome() const { return outcome_; }
  constexpr explicit operator bool() const { return outcome_ == FileOutcome::done; }
  // Locked or interrupted: refused for a lock, the file unchanged and still open.
  constexpr bool refusedForLock() const {
    return outcome_ == FileOutcome::locked || outcome_ == FileOutcome::interrupted;
  }
  friend constexpr bool operator==(FileResult, FileResult) = default;

 private:
  FileOutcome outcome_;
};

}  // namespace tabulith
