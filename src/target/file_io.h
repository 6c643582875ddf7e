#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "base/text.h"

namespace tabulith {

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
};

// Opens existing files for the editor.
class FileOpener {
 public:
  virtual ~FileOpener() = default;
  // The named file, open for reading and writing and locked against any
  // other opener for as long as it stays open; nullptr when that is refused
  // for any reason (missing, not writable, read-only, locked).
  virtual std::unique_ptr<FileIo> open(const Text& name) = 0;
};

}  // namespace tabulith
