#include "app/patched_view.h"

#include <cerrno>

namespace tabulith {

namespace {

class OverlayFile : public FileIo {
 public:
  OverlayFile(TargetFile& base, std::map<int64_t, uint8_t> bytes) : base_(base), bytes_(std::move(bytes)) {}

  // Past the end of the file the base delivers zeros, as TargetFile makes
  // of a short read, so the whole count is always delivered.
  int readAt(int64_t offset, uint8_t* buffer, size_t count, size_t& got) override {
    base_.readBytesAt(static_cast<int32_t>(offset), buffer, count);
    for (auto it = bytes_.lower_bound(offset); it != bytes_.end() && it->first < offset + static_cast<int64_t>(count);
         ++it) {
      buffer[it->first - offset] = it->second;
    }
    got = count;
    return 0;
  }
  int writeAt(int64_t, const uint8_t*, size_t) override { return EBADF; }
  int size(int64_t& bytes) override {
    bytes = base_.targetSize();
    return 0;
  }
  int sync() override { return 0; }
  int close() override { return 0; }
  int checkName(FileChange& change) override {
    change = FileChange::none;
    return 0;
  }

 private:
  TargetFile& base_;
  std::map<int64_t, uint8_t> bytes_;
};

// Hands out one file, whatever name is asked for.
class OneFileOpener : public FileOpener {
 public:
  explicit OneFileOpener(std::unique_ptr<FileIo> file) : file_(std::move(file)) {}
  OpenResult open(const Text&) override { return {std::move(file_), {}}; }

 private:
  std::unique_ptr<FileIo> file_;
};

}  // namespace

PatchedView::PatchedView(TargetFile& base, std::span<const FieldChange> changes) {
  std::map<int64_t, uint8_t> bytes;
  for (const FieldChange& change : changes) {
    const std::span<const uint8_t> after = change.after();
    for (size_t i = 0; i < after.size(); ++i) bytes[change.offset() + static_cast<int64_t>(i)] = after[i];
  }
  OneFileOpener opener(std::make_unique<OverlayFile>(base, std::move(bytes)));
  view_.openTarget(opener, targetFileName);
}

}  // namespace tabulith
