#pragma once

#include <memory>
#include <vector>

#include "support/memory_file.h"
#include "target/file_io.h"

namespace tabulith {

// An opener that wraps the files another opener hands out, so that one
// chosen call fails before it reaches the file: a real file on disk with a
// read, write, sync, size query, name check or close that goes wrong.
// Calls are counted from 1 over every file opened through it, all kinds
// together, as MemoryFile counts them.
class FaultyFileOpener : public FileOpener {
 public:
  FaultyFileOpener(FileOpener& inner, int failingCall, int error)
      : inner_(inner), failingCall_(failingCall), error_(error) {}

  OpenResult open(const Text& name) override;

  // Counts one call of kind `op`; the errno it is to fail with, or 0.
  int arrive(MemoryFile::Op op) {
    kinds_.push_back(op);
    return callCount() == failingCall_ ? error_ : 0;
  }
  int callCount() const { return static_cast<int>(kinds_.size()); }
  // The kind of each call, in order.
  const std::vector<MemoryFile::Op>& callKinds() const { return kinds_; }

 private:
  FileOpener& inner_;
  int failingCall_;
  int error_;
  std::vector<MemoryFile::Op> kinds_;
};

}  // namespace tabulith
