#pragma once

#include <fcntl.h>

#include "target/file_io.h"

namespace tabulith {

// A file descriptor with pread/pwrite/fstat/fdatasync.
class PosixFile : public FileIo {
 public:
  explicit PosixFile(int fd) : fd_(fd) {}
  ~PosixFile() override;
  PosixFile(const PosixFile&) = delete;
  PosixFile& operator=(const PosixFile&) = delete;

  int readAt(int64_t offset, uint8_t* buffer, size_t count, size_t& got) override;
  int writeAt(int64_t offset, const uint8_t* bytes, size_t count) override;
  int size(int64_t& bytes) override;
  int sync() override;
  int close() override;

 private:
  int fd_;
};

// Opens names relative to a directory (the current one by default). The
// file is never created. A file with no write permission bit at all is
// refused even for root, who could write it anyway: the user marked it
// read-only. The lock is flock(LOCK_EX), so a second open of the same file,
// even from this process, is refused while the first is held.
//
// Opened for reading only, a file is locked with flock(LOCK_SH): readers
// share it, and any reader is refused while the editor (or a writer of the
// command line) holds the file, and the other way round. Only regular files
// are opened for reading, and without waiting (a FIFO would block).
class PosixFileOpener : public FileOpener {
 public:
  enum class Access { readWrite, readOnly };

  explicit PosixFileOpener(int directoryFd = AT_FDCWD, Access access = Access::readWrite)
      : directoryFd_(directoryFd), access_(access) {}
  std::unique_ptr<FileIo> open(const Text& name) override;

 private:
  int directoryFd_;
  Access access_;
};

}  // namespace tabulith
