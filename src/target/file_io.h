#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "base/text.h"
#include "target/open_failure.h"

namespace tabulith {

// What became of an open file's name since the open, as another program may
// have changed it: the lock keeps out only programs that ask for it.
enum class FileChange {
  none,      // the name still names the open file, at its size
  replaced,  // the name now names another file
  removed,   // the name names nothing
  resized,   // the same file, but longer or shorter than this handle left it
};

// One open file, reached only through positioned operations: nothing here
// has a file position of its own or buffers anything between calls. Each
// operation returns 0, or the errno value of its failure.
class FileIo {
 public:
  virtual ~FileIo() = default;

  // Reads up to `count` bytes at `offset`; `got` is less than `count` only
  // at the end of the file.
  virtual int readAt(int64_t offset, uint8_t* buffer, size_t count, size_t& got) = 0;
  // Writes all `count` bytes at `offset` in one call.
  virtual int writeAt(int64_t offset, const uint8_t* bytes, size_t count) = 0;
  virtual int size(int64_t& bytes) = 0;
  // Makes the written data durable (survives a power cut).
  virtual int sync() = 0;
  virtual int close() = 0;
  // Looks the file up again by the name it was opened by: `change` says
  // whether that still names this file with the size it had at the open
  // (as grown by this handle's own writes past its end).
  virtual int checkName(FileChange& change) = 0;
};

// What an open gives: the file, or why there is none.
struct OpenResult {
  std::unique_ptr<FileIo> file;  // nullptr when refused
  OpenFailure failure;           // why, when refused
};

// Opens existing files for the editor.
class FileOpener {
 public:
  virtual ~FileOpener() = default;
  // The named file, open for reading and writing and locked against any
  // other opener for as long as it stays open; or the reason it is refused
  // (missing, not writable, read-only, locked, ...).
  virtual OpenResult open(const Text& name) = 0;
};

}  // namespace tabulith
