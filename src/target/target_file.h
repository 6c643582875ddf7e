#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/text.h"
#include "target/file_failure.h"
#include "target/file_io.h"
#include "target/file_result.h"
#include "target/file_snapshot.h"
#include "target/lock_refusal.h"

namespace tabulith {

// Bytes to lay over a file at an offset.
struct ByteRun {
  int64_t offset = 0;
  std::span<const uint8_t> bytes;
};

// The one open handle on the file edited. Every read goes to the file
// when it is made, unless a snapshot of the file answers it (see joinReads
// and readWholeFile), and every write is on stable storage when it returns.
// A read at or past the end of the file yields 0 bytes there.
//
// A failed operation is kept as a value, failure(), and ends the file's use:
// from then on nothing reaches the file (reads give 0 bytes, writes write
// nothing and say failed), so the caller looks at failure() once, where it
// can end its work, and reports it. A write that fails part way first puts
// the old bytes back (see writeBytesAt). A write refused because another
// program held the range lock through the whole wait (or the wait was
// ended) is no failure: it writes nothing, lockRefusal() says why, and the
// file goes on.
class TargetFile {
 public:
  TargetFile() = default;
  TargetFile(TargetFile&&) = default;
  TargetFile& operator=(TargetFile&&) = default;

  // Opens `name` through `opener`: nothing when it is open, else why not.
  // With `look`, what a look at the name just found (FileOpener::openLookedUp).
  std::optional<OpenFailure> openTarget(FileOpener& opener, const Text& name,
                                        const std::optional<NameLook>& look = std::nullopt);
  // Closes the file (after a failure, without another call on it: the
  // descriptor just goes). False when the close fails.
  bool closeTarget();
  bool isOpen() const { return file_ != nullptr || source_ != nullptr; }

  // The first failure since the open, if any.
  const std::optional<FileFailure>& failure() const { return failure_; }
  bool failed() const { return failure_.has_value(); }
  // Why the last call refused for a lock was refused.
  const LockRefusal& lockRefusal() const { return lockRefusal_; }

  uint8_t readByteAt(int32_t offset);
  // The `count` bytes of one value from `offset` on, in one read. Inline:
  // the schema reads every value and reference of a display through it.
  void readBytesAt(int32_t offset, uint8_t* buffer, size_t count) { read(offset, buffer, count); }
  int32_t targetSize();

  // Each write of `count` bytes at `offset`, in one write and one sync:
  //  1. the old bytes are taken (from the snapshot, or read);
  //  2. the range lock is taken over the bytes, so no reader sees half
  //     (another program that holds a lock there for the whole wait, or a
  //     wait ended sooner, refuses the write: locked, interrupted);
  //  3. the file is looked up by its name: when that names another file or
  //     none, or the file's size is not what it was, nothing is written;
  //  4. the bytes are written and synced, and the name is looked up again:
  //     if it no longer reaches the file written, the write went to a file
  //     that is not the one named;
  //  5. the lock is let go.
  // A failure from 4 on (a short write, a failed sync, the name gone, the
  // lock not let go) writes the old bytes back over those that reached the
  // file and syncs them; the failure says what became of them. Done when
  // the bytes are written.
  [[nodiscard]] FileResult writeBytesAt(int32_t offset, const uint8_t* bytes, size_t count);
  [[nodiscard]] FileResult writeByteAt(int32_t offset, uint8_t value);

  // Joins the reads of one display into a few: the bytes from `offset` to
  // offset + count are read at once, and reads that lie wholly inside them
  // (or inside a span added by joinMoreReads) are answered from them until
  // the returned guard goes, which the display lets happen when it is done.
  // So nothing is kept from one display to the next, and each still shows
  // the file as it is when it is drawn. A write goes into the window as well
  // as the file, so the display that made it goes on showing the file.
  // Asked for while a window is open, it reads nothing and its guard ends
  // nothing: the open window goes on answering until its own guard goes.
  // The window takes no range lock: the editor that reads it holds the lock
  // that keeps every other writer out.
  class JoinedReads {
   public:
    JoinedReads(TargetFile& target, bool opened) : target_(&target), opened_(opened) {}
    JoinedReads(JoinedReads&& other) noexcept : target_(other.target_), opened_(other.opened_) {
      other.opened_ = false;
    }
    ~JoinedReads() {
      if (opened_) target_->endJoinedReads();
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
  static constexpr int windowSpanSlots = FileSnapshot::spanSlots;
  [[nodiscard]] JoinedReads joinReads(int32_t offset, size_t count);
  // One more span of the open window, read now in one call. False, reading
  // nothing, when no window is open or its slots or room are used up.
  bool joinMoreReads(int32_t offset, size_t count);
  // Ends the open window, if any, before its guard goes: once the program
  // waits for a key, nothing read before answers a read made after.
  void endJoinedReads() { snapshot_.clear(); }
  // The `count` bytes from `offset` on where one span of the open window
  // holds them all, for a caller that decodes many values from them; else
  // null, and the values are to be read one by one.
  const uint8_t* windowBytes(int32_t offset, size_t count) const { return snapshot_.find(offset, count); }
  // What is left of the open window's room, in bytes and in spans.
  size_t windowRoom() const { return snapshot_.empty() ? 0 : snapshot_.room(); }
  int windowSpansLeft() const { return snapshot_.empty() ? 0 : snapshot_.spansLeft(); }

  // A command's one look at the file: its size, then the whole file (its
  // first wholeFileLimit bytes) in one read, which answers every read and
  // size query from then on until the file is closed, so that everything a
  // command shows is the file at one moment. With `lock`, the read is made
  // under a read range lock over the whole file, so that it sees every
  // write of another program whole or not at all (and is refused, reading
  // nothing, when another program holds a write lock through the wait).
  static constexpr size_t wholeFileLimit = size_t{16} << 20;
  [[nodiscard]] FileResult readWholeFile(bool lock);
  // A file to read this one through as it will be once `runs` are written:
  // a copy of its snapshot with them laid over it, reading through this
  // one what lies outside it (a failure is this one's), writing nothing.
  // It must not outlive this one.
  TargetFile withRunsLaidOver(std::span<const ByteRun> runs);

 private:
  // Most reads of a display lie in its window: those are copied here, the
  // rest go through readOutsideWindow.
  void read(int64_t offset, uint8_t* buffer, size_t count) {
    if (const uint8_t* bytes = snapshot_.find(offset, count)) {
      std::memcpy(buffer, bytes, count);
      return;
    }
    readOutsideWindow(offset, buffer, count);
  }
  void readOutsideWindow(int64_t offset, uint8_t* buffer, size_t count);
  bool fail(FileFailure failure);
  FileResult failWith(FileFailure failure) {
    fail(std::move(failure));
    return FileOutcome::failed;
  }
  // The outcome of a lock call that gave `error` over those bytes: locked
  // or interrupted (kept in lockRefusal_), or failed.
  FileResult lockNotTaken(int error, RangeLock lock, int64_t offset, size_t count);
  // A failure from step 4 of a write on: puts `old` back over the `length`
  // bytes that reached the file, syncs them, and keeps the failure.
  FileResult failAfterWrite(FileFailure failure, int64_t offset, const uint8_t* old, size_t length, size_t count);

  std::unique_ptr<FileIo> file_;
  // For a file made by withRunsLaidOver: the file it reads through.
  TargetFile* source_ = nullptr;
  std::optional<FileFailure> failure_;
  LockRefusal lockRefusal_;
  FileSnapshot snapshot_{windowCapacity, windowSpanSlots};
};

}  // namespace tabulith
