#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "target/file_io.h"

namespace tabulith {

// How many calls of each kind went through the FileIo interface. With
// PosixFile underneath, each call is normally one system call (pread,
// pwrite, fstat, fdatasync, close, fstatat, fcntl); a short read or an EINTR would add
// a retry that is not counted here.
struct FileCallCounts {
  uint64_t reads = 0;
  uint64_t writes = 0;
  uint64_t sizeQueries = 0;
  uint64_t syncs = 0;
  uint64_t closes = 0;
  uint64_t nameChecks = 0;
  uint64_t locks = 0;  // range locks taken and let go
  uint64_t bytesRead = 0;
  uint64_t bytesWritten = 0;

  uint64_t total() const { return reads + writes + sizeQueries + syncs + closes + nameChecks + locks; }
};

// Passes every call through to the real file and counts it.
class CountingFile : public FileIo {
 public:
  CountingFile(std::unique_ptr<FileIo> inner, FileCallCounts& counts) : inner_(std::move(inner)), counts_(counts) {}

  int readAt(int64_t offset, uint8_t* buffer, size_t count, size_t& got) override;
  int writeAt(int64_t offset, const uint8_t* bytes, size_t count, size_t& written) override;
  int size(int64_t& bytes) override;
  int sync() override;
  int close() override;
  int checkName(FileChange& change) override;
  int lockRange(RangeLock lock, int64_t offset, size_t count) override;
  std::string currentPath() override { return inner_->currentPath(); }

 private:
  std::unique_ptr<FileIo> inner_;
  FileCallCounts& counts_;
};

// Opens through another opener and wraps what it gives in a CountingFile
// that adds to `counts`.
class CountingFileOpener : public FileOpener {
 public:
  CountingFileOpener(FileOpener& inner, FileCallCounts& counts) : inner_(inner), counts_(counts) {}
  OpenResult open(const Text& name) override;

 private:
  FileOpener& inner_;
  FileCallCounts& counts_;
};

}  // namespace tabulith
