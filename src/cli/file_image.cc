/*
 * Copies the start of an open file, up to imageLimit bytes, into memory and serves it through a
 * second TargetFile. openView wraps the bytes in an ImageFile, passes that through a OneFileOpener
 * and opens target_ on it, so callers read the image as they would a real file. The bytes and
 * whole_ must be settled before openView runs, since ImageFile refers to the one and copies the
 * other.
 */
#include "cli/file_image.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace tabulith {

namespace {

// The image behind the FileIo interface.
class ImageFile : public FileIo {
 public:
  ImageFile(const std::vector<uint8_t>& bytes, bool whole, TargetFile& file)
      : bytes_(bytes), whole_(whole), file_(file) {}

  int readAt(int64_t offset, uint8_t* buffer, size_t count, size_t& got) override {
    const auto size = static_cast<int64_t>(bytes_.size());
    if (offset + static_cast<int64_t>(count) <= size) {
      std::memcpy(buffer, bytes_.data() + offset, count);
      got = count;
    } else if (whole_) {  // the end of the file
      // With 100 bytes held, a request for 20 at offset 90 sets got to 10, and one at offset 120
      // sets it to 0. The short count alone marks the end; the return value is still 0.
      got = offset < size ? static_cast<size_t>(size - offset) : 0;
      if (got > 0) std::memcpy(buffer, bytes_.data() + offset, got);
    } else {  // past what was copied of a large file; zeros past its end
      file_.readBytesAt(static_cast<int32_t>(offset), buffer, count);
      got = count;
    }
    return 0;
  }
  int writeAt(int64_t, const uint8_t*, size_t) override { return EBADF; }
  int size(int64_t& bytes) override {
    bytes = whole_ ? static_cast<int64_t>(bytes_.size()) : file_.targetSize();
    return 0;
  }
  int sync() override { return 0; }
  int close() override { return 0; }
  int checkName(FileChange& change) override {
    change = FileChange::none;
    return 0;
  }

 private:
  // Refers to the vector inside FileImage, which declares target_ after bytes_ so that this reader
  // is destroyed before the bytes it reads.
  const std::vector<uint8_t>& bytes_;
  bool whole_;
  TargetFile& file_;
};

// Hands out one file, whatever name is asked for.
class OneFileOpener : public FileOpener {
 public:
  explicit OneFileOpener(std::unique_ptr<FileIo> file) : file_(std::move(file)) {}
  // The file is moved out, so an opener serves a single open.
  OpenResult open(const Text&) override { return {std::move(file_), {}}; }

 private:
  std::unique_ptr<FileIo> file_;
};

}  // namespace

FileImage::FileImage(TargetFile& file) : file_(&file) {
  const auto size = static_cast<size_t>(file.targetSize());
  whole_ = size <= imageLimit;
  bytes_.resize(std::min(size, imageLimit));
  file.readBytesAt(0, bytes_.data(), bytes_.size());
  openView();
}

FileImage::FileImage(const FileImage& image, std::span<const FieldChange> changes)
    : file_(image.file_), bytes_(image.bytes_), whole_(image.whole_) {
  for (const FieldChange& change : changes) {
    const std::span<const uint8_t> after = change.after();
    // Copying does not lengthen bytes_, so each change must lie within the copied part. The source
    // image keeps its own bytes unchanged.
    std::copy(after.begin(), after.end(), bytes_.begin() + change.offset());
  }
  openView();
}

void FileImage::openView() {
  OneFileOpener opener(std::make_unique<ImageFile>(bytes_, whole_, *file_));
  target_ = std::make_unique<TargetFile>();
  target_->openTarget(opener, targetFileName);
}

}  // namespace tabulith
