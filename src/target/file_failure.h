#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/text.h"
#include "target/file_io.h"

namespace tabulith {

// The calls on an open file that can fail.
enum class FileOperation { read, write, sync, size, close, nameCheck, lock, unlock };

// The operation as a report names it: "read", "write", "flush", "size
// query", "close", "name check", "lock", "unlock".
const char* operationName(FileOperation operation);

// Why an operation on the open file did not go through, and what it left in
// the file: a value that TargetFile keeps once it happened.
struct FileFailure {
  FileOperation operation = FileOperation::read;
  int64_t offset = -1;  // -1 when the operation has none
  int error = 0;        // errno; 0 for a change found
  // What a look-up of the name found another program had done; with
  // `undo`, it was found right after the write, so the write went to the
  // file that had the name.
  FileChange change = FileChange::none;

  // A write that failed after some of its bytes had reached the file (or
  // whose file no longer had the name): those bytes were written over with
  // the old ones again, and synced, unless `failedOperation` says what
  // failed meanwhile.
  struct Undo {
    int64_t offset = 0;
    size_t length = 0;    // of the write: its new bytes that reached the file
    size_t count = 0;     // of the write: the bytes it was to write
    size_t restored = 0;  // of `length`, the first ones that hold the old bytes again
    std::optional<FileOperation> failedOperation;
    int failedError = 0;
    // Where the file written is now, when the name no longer reaches it
    // (empty when nothing names it or the system does not say).
    std::string fileNowAt;

    bool done() const { return !failedOperation; }
  };
  std::optional<Undo> undo;

  // A call that failed with `error`, and a write refused for `change`.
  static FileFailure ofCall(FileOperation operation, int64_t offset, int error) {
    FileFailure failure;
    failure.operation = operation;
    failure.offset = offset;
    failure.error = error;
    return failure;
  }
  static FileFailure ofChange(int64_t offset, FileChange change) {
    FileFailure failure = ofCall(FileOperation::write, offset, 0);
    failure.change = change;
    return failure;
  }

  // True when the file holds what it held before the operation: nothing of
  // it reached the file, or all of that was put back.
  bool fileAsItWas() const { return !undo || undo->done(); }
  // True when no byte of the operation ever reached the file.
  bool nothingWritten() const { return !undo; }

  // The report for standard error, one line or a few (without the last
  // line end), naming the file `name` (escaped here):
  //   tabulith: write failed at offset 195776 of DUNE2.EXE: No space left on device
  //   tabulith: DUNE2.EXE was replaced by another program; nothing written
  // and, where bytes reached the file, what became of them.
  std::string report(const Text& name) const;
};

}  // namespace tabulith
