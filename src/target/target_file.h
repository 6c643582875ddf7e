#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/text.h"
#include "target/file_io.h"

namespace tabulith {

inline constexpr Text targetFileName = "DUNE2.EXE";
inline constexpr int32_t signatureOffset = 228274;
inline constexpr Text signatureText = "DUNE2.EXE";

// A stored reference as four bytes, b[0] the most significant. In the file
// it is little-endian: b[3] at the field's offset, b[0] three bytes later.
struct Reference {
  std::array<uint8_t, 4> b{};
  friend bool operator==(const Reference&, const Reference&) = default;
};

// Thrown by TargetFile when an operation on the open file fails, or when
// a write finds the file changed by another program (and writes nothing).
// It ends the program: there is no retry and no rollback.
struct FileFailure {
  const char* operation;  // "read", "write", "flush", "size query", "close", "name check"
  int64_t offset;         // -1 when the operation has none
  int error;              // errno; 0 for a change
  FileChange change = FileChange::none;  // what a write found, when it refused
  // One line for standard error naming the file `fileName`.
  std::string report(std::string_view fileName = targetFileName.view()) const;
};

// The one open handle on the game executable. Every read goes to the file
// when it is made and every write is on stable storage when it returns;
// nothing is cached between calls. A read at or past the end of the file
// yields 0 bytes there.
class TargetFile {
 public:
  // Opens `name` through `opener`: nothing when it is open, else why not.
  std::optional<OpenFailure> openTarget(FileOpener& opener, const Text& name);
  void closeTarget();
  bool isOpen() const { return file_ != nullptr; }

  uint8_t readByteAt(int32_t offset);
  // The `count` bytes of one value from `offset` on, in one read.
  void readBytesAt(int32_t offset, uint8_t* buffer, size_t count);
  // Every write first looks the file up by its name again: when that names
  // another file or none, or the file's size is not what it was, nothing is
  // written and a FileFailure says which.
  void writeByteAt(int32_t offset, uint8_t value);
  // The `count` bytes of one change in one write (and one sync).
  void writeBytesAt(int32_t offset, const uint8_t* bytes, size_t count);
  // The low 16 bits of `value`, two's complement, low byte first.
  void writeWordAt(int32_t offset, int32_t value);
  Reference readRefAt(int32_t offset);
  // All four bytes in one write, so a failure cannot leave half a reference.
  void writeRefAt(Reference value, int32_t offset);
  // The zero-terminated text at `offset`, cut to its first textLimit
  // characters: one read of textLimit bytes.
  static constexpr size_t textLimit = 18;
  Text readZString(int32_t offset);
  int32_t targetSize();

  // Joins the reads of one display into a few: the bytes from `offset` to
  // offset + count are read at once, and reads that lie wholly inside them
  // (or inside a span added by joinMoreReads) are answered from them until
  // the returned guard goes, which the display lets happen when it is done.
  // So nothing is kept from one display to the next, and each still shows
  // the file as it is when it is drawn. A write goes into the window as well
  // as the file, so the display that made it goes on showing the file.
  // Asked for while a window is open, it reads nothing and its guard ends
  // nothing: the open window goes on answering until its own guard goes.
  class JoinedReads {
   public:
    JoinedReads(TargetFile& target, bool opened) : target_(&target), opened_(opened) {}
    JoinedReads(JoinedReads&& other) noexcept : target_(other.target_), opened_(other.opened_) {
      other.opened_ = false;
    }
    ~JoinedReads() {
      if (opened_) target_->spanCount_ = 0;
    }
    JoinedReads(const JoinedReads&) = delete;
    JoinedReads& operator=(const JoinedReads&) = delete;
    JoinedReads& operator=(JoinedReads&&) = delete;
    // True for the guard that opened the window (and ends it).
    bool opened() const { return opened_; }

   private:
    TargetFile* target_;
    bool opened_;
  };
  // Room for the two tables and the texts of a display.
  static constexpr size_t windowCapacity = 16384;
  static constexpr int windowSpanSlots = 3;
  [[nodiscard]] JoinedReads joinReads(int32_t offset, size_t count);
  // One more span of the open window, read now in one call. False, reading
  // nothing, when no window is open or its slots or room are used up.
  bool joinMoreReads(int32_t offset, size_t count);
  // Ends the open window, if any, before its guard goes: once the program
  // waits for a key, nothing read before answers a read made after.
  void endJoinedReads() { spanCount_ = 0; }
  // What is left of the open window's room, in bytes and in spans.
  size_t windowRoom() const { return spanCount_ == 0 ? 0 : windowCapacity - windowUsed_; }
  int windowSpansLeft() const { return spanCount_ == 0 ? 0 : windowSpanSlots - spanCount_; }

 private:
  void read(int64_t offset, uint8_t* buffer, size_t count);
  void write(int64_t offset, const uint8_t* bytes, size_t count);

  std::unique_ptr<FileIo> file_;
  // The spans of the open window, each `length` bytes of the file from
  // `offset`, kept one after the other in window_ from `start`.
  struct Span {
    int64_t offset = 0;
    size_t length = 0;
    size_t start = 0;
  };
  void readSpan(int64_t offset, size_t count);

  std::array<uint8_t, windowCapacity> window_{};
  std::array<Span, windowSpanSlots> spans_{};
  int spanCount_ = 0;
  size_t windowUsed_ = 0;
};

}  // namespace tabulith
