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
  // The zero-terminated text at `offset`, cut to its first 18 characters.
  Text readZString(int32_t offset);
  int32_t targetSize();

  // Joins the reads of one display into one: the bytes from `offset` to
  // offset + count are read at once, and reads that lie wholly inside them
  // are answered from them until the returned guard goes, which the display
  // lets happen when it is done. So nothing is kept from one display to the
  // next, and each still shows the file as it is when it is drawn. A write
  // ends the window at once. Windows do not nest.
  class JoinedReads {
   public:
    explicit JoinedReads(TargetFile& target) : target_(target) {}
    ~JoinedReads() { target_.windowLength_ = 0; }
    JoinedReads(const JoinedReads&) = delete;
    JoinedReads& operator=(const JoinedReads&) = delete;

   private:
    TargetFile& target_;
  };
  static constexpr size_t windowCapacity = 4352;
  [[nodiscard]] JoinedReads joinReads(int32_t offset, size_t count);

 private:
  void read(int64_t offset, uint8_t* buffer, size_t count);
  void write(int64_t offset, const uint8_t* bytes, size_t count);

  std::unique_ptr<FileIo> file_;
  std::array<uint8_t, windowCapacity> window_{};
  int64_t windowOffset_ = 0;
  size_t windowLength_ = 0;
};

}  // namespace tabulith
