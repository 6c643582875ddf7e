#include "support/faulty_file.h"

namespace tabulith {

namespace {

// Forwards every call to the wrapped file unless the opener's plan makes it
// fail; a failed call does not reach the file at all.
class FaultyFile : public FileIo {
 public:
  FaultyFile(std::unique_ptr<FileIo> file, FaultyFileOpener& plan) : file_(std::move(file)), plan_(plan) {}

  int readAt(int64_t offset, uint8_t* buffer, size_t count, size_t& got) override {
    got = 0;
    if (int error = plan_.arrive(MemoryFile::Op::read)) return error;
    return file_->readAt(offset, buffer, count, got);
  }
  int writeAt(int64_t offset, const uint8_t* bytes, size_t count) override {
    if (int error = plan_.arrive(MemoryFile::Op::write)) return error;
    return file_->writeAt(offset, bytes, count);
  }
  int size(int64_t& bytes) override {
    if (int error = plan_.arrive(MemoryFile::Op::size)) return error;
    return file_->size(bytes);
  }
  int sync() override {
    if (int error = plan_.arrive(MemoryFile::Op::sync)) return error;
    return file_->sync();
  }
  int checkName(FileChange& change) override {
    if (int error = plan_.arrive(MemoryFile::Op::check)) return error;
    return file_->checkName(change);
  }
  // A failed close still lets go of the file, as close(2) does.
  int close() override {
    int error = plan_.arrive(MemoryFile::Op::close);
    int closed = file_->close();
    return error != 0 ? error : closed;
  }

 private:
  std::unique_ptr<FileIo> file_;
  FaultyFileOpener& plan_;
};

}  // namespace

OpenResult FaultyFileOpener::open(const Text& name) {
  OpenResult opened = inner_.open(name);
  if (opened.file) opened.file = std::make_unique<FaultyFile>(std::move(opened.file), *this);
  return opened;
}

}  // namespace tabulith
