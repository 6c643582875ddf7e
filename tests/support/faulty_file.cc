/*
 * Puts a wrapper around each file the inner opener hands out, so that one planned call gives an
 * errno in place of its real result. A counted operation first reports to the shared
 * FaultyFileOpener, whose arrive() logs it, runs a due action and returns the error or 0. The
 * count lives in the opener, so calls on several files share one numbering.
 */
#include "support/faulty_file.h"

namespace tabulith {

namespace {

// Forwards every call to the wrapped file unless the opener's plan makes it
// fail; a failed call does not reach the file at all.
class FaultyFile : public FileIo {
 public:
  FaultyFile(std::unique_ptr<FileIo> file, FaultyFileOpener& plan, std::string name)
      : file_(std::move(file)), plan_(plan), name_(std::move(name)) {}

  int readAt(int64_t offset, uint8_t* buffer, size_t count, size_t& got) override {
    // Cleared before the plan is asked, so a planned failure reports no bytes read.
    got = 0;
    if (int error = plan_.arrive(MemoryFile::Op::read, name_)) return error;
    return file_->readAt(offset, buffer, count, got);
  }
  int writeAt(int64_t offset, const uint8_t* bytes, size_t count, size_t& written) override {
    written = 0;
    if (int error = plan_.arrive(MemoryFile::Op::write, name_)) return error;
    return file_->writeAt(offset, bytes, count, written);
  }
  int size(int64_t& bytes) override {
    if (int error = plan_.arrive(MemoryFile::Op::size, name_)) return error;
    return file_->size(bytes);
  }
  int sync() override {
    if (int error = plan_.arrive(MemoryFile::Op::sync, name_)) return error;
    return file_->sync();
  }
  int checkName(FileChange& change) override {
    if (int error = plan_.arrive(MemoryFile::Op::check, name_)) return error;
    return file_->checkName(change);
  }
  int lockRange(RangeLock lock, int64_t offset, size_t count) override {
    // Releasing a range is logged as its own kind, so a test can tell it from taking one.
    if (int error = plan_.arrive(lock == RangeLock::none ? MemoryFile::Op::unlock : MemoryFile::Op::lock, name_)) {
      return error;
    }
    return file_->lockRange(lock, offset, count);
  }
  // Not counted, so asking for the path never shifts the numbers of later calls.
  std::string currentPath() override { return file_->currentPath(); }
  // A failed close still lets go of the file, as close(2) does.
  int close() override {
    int error = plan_.arrive(MemoryFile::Op::close, name_);
    int closed = file_->close();
    return error != 0 ? error : closed;
  }

 private:
  std::unique_ptr<FileIo> file_;
  // Borrowed: the opener must outlive the files it handed out.
  FaultyFileOpener& plan_;
  std::string name_;
};

}  // namespace

OpenResult FaultyFileOpener::open(const Text& name) {
  OpenResult opened = inner_.open(name);
  // A failed open has nothing to wrap and is returned as it came.
  if (opened.file) opened.file = std::make_unique<FaultyFile>(std::move(opened.file), *this, name.str());
  return opened;
}

}  // namespace tabulith
