#include "target/file_snapshot.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/mman.h>
#endif

#include <algorithm>
#include <cstring>
#include <new>

namespace tabulith {

namespace {

// From this size on a block is mapped whole: glibc maps such blocks too,
// but leaves each page to fault in when the read first touches it.
constexpr size_t mappedFrom = 128 * 1024;

}  // namespace

void* allocateSnapshotRoom(size_t bytes) {
  if (bytes < mappedFrom) return ::operator new(bytes);
#ifdef _WIN32
  void* at = ::VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  if (at == nullptr) throw std::bad_alloc();
#else
  void* at = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
  if (at == MAP_FAILED) throw std::bad_alloc();
#endif
  return at;
}

void freeSnapshotRoom(void* at, size_t bytes) noexcept {
  if (bytes < mappedFrom) {
    ::operator delete(at);
  } else {
#ifdef _WIN32
    ::VirtualFree(at, 0, MEM_RELEASE);
#else
    ::munmap(at, bytes);
#endif
  }
}

void FileSnapshot::clear() {
  spanCount_ = 0;
  used_ = 0;
  wholeSize_.reset();
}

int FileSnapshot::add(FileIo& file, int64_t offset, size_t count) {
  if (!fits(count)) return 0;
  // A small snapshot takes all its room at once and keeps it: a display
  // reads the same few spans again at every key.
  constexpr size_t smallRoom = 64 * 1024;
  if (buffer_.size() < used_ + count) buffer_.resize(std::max(used_ + count, std::min(capacity_, smallRoom)));
  uint8_t* bytes = buffer_.data() + used_;
  size_t got = 0;
  if (int error = file.readAt(offset, bytes, count, got)) return error;
  std::memset(bytes + got, 0, count - got);
  spans_[static_cast<size_t>(spanCount_++)] = Span{offset, count, used_};
  used_ += count;
  return 0;
}

bool FileSnapshot::read(int64_t offset, uint8_t* buffer, size_t count) const {
  if (const uint8_t* bytes = find(offset, count)) {
    std::memcpy(buffer, bytes, count);
    return true;
  }
  if (wholeSize_ && offset >= 0) {
    // The whole file is the first span; past its end there is nothing.
    const auto size = static_cast<int64_t>(spans_[0].length);
    const size_t inside =
        offset >= size ? 0 : static_cast<size_t>(std::min<int64_t>(size - offset, static_cast<int64_t>(count)));
    if (inside > 0) std::memcpy(buffer, buffer_.data() + offset, inside);
    std::memset(buffer + inside, 0, count - inside);
    return true;
  }
  return false;
}

void FileSnapshot::lay(int64_t offset, const uint8_t* bytes, size_t count) {
  const int64_t end = offset + static_cast<int64_t>(count);
  for (int i = 0; i < spanCount_; ++i) {
    const Span& span = spans_[static_cast<size_t>(i)];
    const int64_t from = std::max(offset, span.offset);
    const int64_t to = std::min(end, span.offset + static_cast<int64_t>(span.length));
    if (from < to) {
      std::memcpy(buffer_.data() + span.start + (from - span.offset), bytes + (from - offset),
                  static_cast<size_t>(to - from));
    }
  }
  // A write past the end of a whole file leaves bytes that no span holds.
  if (wholeSize_ && end > *wholeSize_) wholeSize_.reset();
}

}  // namespace tabulith
