#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/memory_file.h"
#include "target/file_io.h"

namespace tabulith {

// An opener that wraps the files another opener hands out, so that one
// chosen call fails before it reaches the file: a real file on disk with a
// read, write, sync, size query, name check, lock or close that goes wrong.
// Calls are counted from 1 over every file opened through it, all kinds
// together, as MemoryFile counts them.
class FaultyFileOpener : public FileOpener {
 public:
  FaultyFileOpener(FileOpener& inner, int failingCall, int error)
      : inner_(inner), failingCall_(failingCall), error_(error) {}

  OpenResult open(const Text& name) override;

  // Just before call `callNumber` reaches the file, `action` runs (another
  // program moving the file, a signal arriving).
  void beforeCall(int callNumber, std::function<void()> action) {
    callNumber_ = callNumber;
    action_ = std::move(action);
  }

  // Counts one call of kind `op` on the file opened as `name`; the errno it
  // is to fail with, or 0.
  int arrive(MemoryFile::Op op, const std::string& name) {
    kinds_.push_back(op);
    names_.push_back(name);
    if (callCount() == callNumber_ && action_) action_();
    return callCount() == failingCall_ ? error_ : 0;
  }
  int callCount() const { return static_cast<int>(kinds_.size()); }
  // The kind of each call, in order, and the name of the file it was on.
  const std::vector<MemoryFile::Op>& callKinds() const { return kinds_; }
  const std::vector<std::string>& callFiles() const { return names_; }

 private:
  FileOpener& inner_;
  int failingCall_;
  int error_;
  int callNumber_ = 0;
  std::function<void()> action_;
  std::vector<MemoryFile::Op> kinds_;
  std::vector<std::string> names_;
};

}  // namespace tabulith
