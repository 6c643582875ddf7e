#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "target/file_io.h"

namespace tabulith {

// Memory for a snapshot's bytes: large blocks mapped with their pages
// present, small ones from the heap. Throws std::bad_alloc.
void* allocateSnapshotRoom(size_t bytes);
void freeSnapshotRoom(void* at, size_t bytes) noexcept;

// The bytes of a file as one moment saw them, so that the reads of a whole
// display or a whole command cost a few file calls: up to `maxSpans` spans,
// each read in one call and kept one after the other in one buffer of at
// most `capacity` bytes. A read that lies wholly inside a span is answered
// from it. What this program writes is laid into every span it touches, so
// the snapshot goes on showing the file as the program leaves it; what
// another program writes it does not show, so it lasts only as long as
// nobody else can write: one key of the editor (whose lock keeps other
// writers out), one command's run under its lock or after its read lock.
class FileSnapshot {
 public:
  static constexpr int spanSlots = 3;

  FileSnapshot(size_t capacity, int maxSpans) : capacity_(capacity), maxSpans_(maxSpans) {}

  bool empty() const { return spanCount_ == 0; }
  // Forgets every span; the buffer keeps its room for the next snapshot.
  void clear();

  // Whether `count` more bytes fit in one more span.
  bool fits(size_t count) const { return spanCount_ < maxSpans_ && count <= room(); }
  size_t room() const { return capacity_ - used_; }
  int spansLeft() const { return maxSpans_ - spanCount_; }

  // Reads `count` bytes from `offset` into a new span in one call (bytes
  // past the end of the file are 0), provided they fit. Returns 0, or the
  // errno of the failed read (the span is not added then).
  int add(FileIo& file, int64_t offset, size_t count);
  // Says that the one span, from offset 0, is the whole file of `size`
  // bytes: size queries and reads past its end are then answered too.
  void holdsWholeFile(int64_t size) { wholeSize_ = size; }
  std::optional<int64_t> wholeFileSize() const { return wholeSize_; }

  // Where the `count` bytes from `offset` lie when one span holds them all,
  // else null. Inline: a display asks it for every value it shows.
  const uint8_t* find(int64_t offset, size_t count) const {
    for (int i = 0; i < spanCount_; ++i) {
      const Span& span = spans_[static_cast<size_t>(i)];
      if (offset >= span.offset && offset - span.offset <= static_cast<int64_t>(span.length) &&
          count <= span.length - static_cast<size_t>(offset - span.offset)) {
        return buffer_.data() + span.start + static_cast<size_t>(offset - span.offset);
      }
    }
    return nullptr;
  }
  // Copies the `count` bytes from `offset` into `buffer` when one span holds
  // them all (or the whole file does: zeros past its end); false, copying
  // nothing, otherwise.
  bool read(int64_t offset, uint8_t* buffer, size_t count) const;
  // Lays a write into every span it touches. One past the end of a whole
  // file ends the snapshot's claim to be the whole file.
  void lay(int64_t offset, const uint8_t* bytes, size_t count);

 private:
  struct Span {
    int64_t offset = 0;
    size_t length = 0;
    size_t start = 0;  // in buffer_
  };

  // Grows without zeroing what the reads will fill: a whole file is 283 KB
  // that a command would otherwise clear only to read over. Room that large
  // comes mapped in one call rather than a page fault at a time as the
  // read fills it.
  template <typename T>
  struct UnclearedAllocator : std::allocator<T> {
    template <typename U>
    struct rebind {
      using other = UnclearedAllocator<U>;
    };
    UnclearedAllocator() = default;
    template <typename U>
    UnclearedAllocator(const UnclearedAllocator<U>&) noexcept {}
    T* allocate(size_t count) { return static_cast<T*>(allocateSnapshotRoom(count * sizeof(T))); }
    void deallocate(T* at, size_t count) noexcept { freeSnapshotRoom(at, count * sizeof(T)); }
    template <typename U>
    void construct(U* at) noexcept {
      ::new (static_cast<void*>(at)) U;
    }
    template <typename U, typename... Args>
    void construct(U* at, Args&&... args) {
      ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
    }
  };

  size_t capacity_;
  int maxSpans_;
  std::vector<uint8_t, UnclearedAllocator<uint8_t>> buffer_;
  std::array<Span, spanSlots> spans_{};
  int spanCount_ = 0;
  size_t used_ = 0;
  std::optional<int64_t> wholeSize_;
};

}  // namespace tabulith
