/*
 * Tallies file calls while passing them on unchanged: the opener wraps the files it opens, and
 * they add to one shared FileCallCounts, which must outlive them.
 */
#include "counting_file.h"

namespace tabulith {

int CountingFile::readAt(int64_t offset, uint8_t* buffer, size_t count, size_t& got) {
  ++counts_.reads;
  int error = inner_->readAt(offset, buffer, count, got);
  counts_.bytesRead += got;
  return error;
}

int CountingFile::writeAt(int64_t offset, const uint8_t* bytes, size_t count, size_t& written) {
  ++counts_.writes;
  // This adds the bytes asked for, even if the write falls short or fails, whereas readAt adds the
  // count reported back.
  counts_.bytesWritten += count;
  return inner_->writeAt(offset, bytes, count, written);
}

int CountingFile::size(int64_t& bytes) {
  ++counts_.sizeQueries;
  return inner_->size(bytes);
}

int CountingFile::sync() {
  ++counts_.syncs;
  return inner_->sync();
}

int CountingFile::close() {
  ++counts_.closes;
  return inner_->close();
}

int CountingFile::checkName(FileChange& change) {
  ++counts_.nameChecks;
  return inner_->checkName(change);
}

int CountingFile::lockRange(RangeLock lock, int64_t offset, size_t count) {
  ++counts_.locks;
  return inner_->lockRange(lock, offset, count);
}

OpenResult CountingFileOpener::open(const Text& name) {
  OpenResult opened = inner_.open(name);
  // A result without a file goes back as it came; opens themselves are not counted.
  if (opened.file) opened.file = std::make_unique<CountingFile>(std::move(opened.file), counts_);
  return opened;
}

}  // namespace tabulith
